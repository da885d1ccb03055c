// The account-detail updates of the regulator connection: the user-info update 389 of the account
// panes and of the real-money details, and the generic account modification.
#include "gui/regulatorconnection.h"

#include <cstdio>

#include "gui/climsgidorstring.h"
#include "gui/helptemplate.h"
#include "gui/i18n/htmlescape.h"
#include "gui/lobbymodule.h"
#include "gui/msgboxt.h"
#include "gui/regulatorrequest.h"
#include "gui/signalreference.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t realMoneyItems = userInfoAddress | userInfoEmpty | userInfoNames | userInfoNationalRegNumber |
                                    userInfoPersonalDetails | userInfoDateOfBirth | userInfoGender; // 0x17C1
constexpr int32_t lobbySignalRealMoneyDone = 44;
constexpr int32_t realMoneyDocumentsSignal = 259;
constexpr uint64_t phoneUnconfirmedFlag = 0x10000; // of W2
constexpr const char* realMoneyCaption = "TXTCLI_Real_Money_Account";

// The page of a refused national registration number: "ATEMPT_INFO" tells the attempts left.
class MsgTemplate : public HelpTemplate
{
public:
    explicit MsgTemplate(uint16_t attempts_) : attempts(attempts_) {}

    void processVariable(PString& out, const char* name, const char* defaultValue) override
    {
        if (PString::compareIgnoreCase(name, "ATEMPT_INFO") != 0) {
            HelpTemplate::processVariable(out, name, defaultValue);
            return;
        }
        if (attempts == 1) {
            formatMessageHtml(out, CliMsgId("TXTCLI_You_have_1_more_attempt_before_ELL"));
            return;
        }
        char number[8];
        snprintf(number, sizeof number, "%u", static_cast<unsigned>(attempts));
        formatMessageHtml(out, CliMsgId("TXTCLI_You_have_N0_more_attempts_befo_ELL"), number);
    }

private:
    const uint16_t attempts;
};

} // namespace

void RegulatorConnection::updateUserAccount(::HtmlSignalInterface& dialog, DialogParentReference parent,
                                            UserAccount& account, UpdateUserRequest kind, uint32_t mask,
                                            int32_t failureSignal, int32_t successSignal)
{
    class UpdateUserSession : public RequestSession
    {
    public:
        UpdateUserSession(const DialogParentReference& parent_, ::HtmlSignalInterface& dialog_, UserAccount& account_,
                          UpdateUserRequest kind_, uint32_t mask_, int32_t failureSignal_, int32_t successSignal_)
            : RequestSession("UpdateUserSession", userInfoUpdateMsgId, parent_), dialog(dialog_),
              failure(dialog_, failureSignal_), kind(kind_), mask(mask_), successSignal(successSignal_),
              account(account_)
        {
        }

        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            if (msgId != userInfoUpdateReplyId) {
                log.unexpected(msgId);
                return false;
            }
            log.received(msgId);
            try {
                CommMsgParser reply(body);
                AppModule::instance().processUpdateUserReply(dialog.get(), kind, reply, account, mask,
                                                             failure.value(), successSignal);
                failure.clear();
            } catch (const PError& err) {
                log.caught(err, msgId);
            }
            return false;
        }

    private:
        void compose(CommMsgBody& body) override
        {
            CommMsgBody items;
            const int32_t count = composeUserInfo(items, account, currentUserAccount, mask);
            composeUserInfoUpdate(body, count, items);
            commGuardWipe(items);
        }

        SignalReference dialog;
        FailureSignal failure;
        const UpdateUserRequest kind;
        const uint32_t mask;
        const int32_t successSignal;
        UserAccount account;
    };

    std::unique_ptr<Session> session = std::make_unique<UpdateUserSession>(parent, dialog, account, kind, mask,
                                                                           failureSignal, successSignal);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::updateRealMoneyAccount(::HtmlSignalInterface& dialog, DialogParentReference parent,
                                                 const UserAccount& account, int32_t failureSignal,
                                                 int32_t successSignal, uint32_t successParam, bool flag)
{
    class UpdateRealMoneyAccountSession : public RequestSession
    {
    public:
        UpdateRealMoneyAccountSession(const DialogParentReference& parent_, ::HtmlSignalInterface& dialog_,
                                      const UserAccount& account_, int32_t failureSignal_, int32_t successSignal_,
                                      uint32_t successParam_, bool flag_)
            : RequestSession("UpdateRealMoneyAccountSession", userInfoUpdateMsgId, parent_), dialog(dialog_),
              failure(dialog_, failureSignal_), successSignal(successSignal_), errorSignal(failureSignal_),
              successParam(successParam_), account(account_), flag(flag_)
        {
        }

        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            log.processReply(userInfoUpdateReplyId, msgId, body, [this](const ErrorReply& reply, CommMsgParser& parser) {
                Reply state;
                for (int i = 0; i < 2; ++i)
                    state.found[i] = AppModule::instance().findDialogById(realMoneyDialogIds[i]);
                state.noDialog = !state.found[0] && !state.found[1];
                if (!state.noDialog)
                    state.parent = getParent();
                if (reply.code == 0 || reply.code == 344)
                    onAccepted(reply.code, parser, state);
                else
                    onRefused(reply, parser, state);
            });
            return false;
        }

    private:
        // What the reply found: the open real-money dialogs and the parent reports go under (none
        // in no-dialog mode).
        struct Reply
        {
            Dialog* found[2] = {nullptr, nullptr};
            bool noDialog = true;
            DialogParentReference parent;
        };

        void compose(CommMsgBody& body) override
        {
            // The snapshot carries the current e-mail, never an edited one.
            account.email = currentUserAccount.email;
            CommMsgBody items;
            int32_t count = composeUserInfo(items, account, currentUserAccount, realMoneyItems);
            if (flag) {
                CommMsgBody item;
                item.composeINT32(1);
                appendUserInfoItem(items, userInfoRealMoneyFlag, item, count);
            }
            composeUserInfoUpdate(body, count, items);
            commGuardWipe(items);
        }

        void onAccepted(int16_t code, CommMsgParser& parser, Reply& state)
        {
            AppModule& module = AppModule::instance();
            module.logNotAvailableOnce("the lobby's real-money mark");
            if (state.noDialog)
                AppModule::getLobbyModule().postSignal(lobbySignalRealMoneyDone,
                                                       reinterpret_cast<void*>(static_cast<uintptr_t>(successParam)));
            if (code == 344) {
                const char* unused;
                const char* phone;
                parser.parseString(unused).parseString(phone);
                currentUserAccount.mobilePhone.setFreeText(phone);
                storeUserFlag(phoneUnconfirmedFlag, false);
            }
            const bool reconnect = readAcceptedUpdateTail(parser);
            if (!state.noDialog) {
                if (reconnect)
                    reopenWithoutParent(state);
                dialog.post(successSignal, successParam);
            }
            failure.clear();
            if (reconnect)
                module.postReconnectAll(nullptr);
        }

        // The session's own real-money dialog (4241, else 4242) opened over another window than the
        // lobby is opened again without parent.
        void reopenWithoutParent(const Reply& state)
        {
            AppModule& module = AppModule::instance();
            Dialog* own = state.found[0] ? state.found[0] : state.found[1];
            if (static_cast<::HtmlSignalInterface*>(own) != &dialog.get())
                return;
            const DialogParentReference ownParent = module.getDialogParent(own);
            if (!ownParent.isAlive() || ownParent == module.getLobbyParentReference())
                return;
            module.destroyDialog(own);
            if (!module.openDialog(own, DialogParentReference(), 1, 0, nullptr, 1,
                                   HtmlDialogCreateParam::defaultPlacement))
                delete own;
        }

        void onRefused(const ErrorReply& reply, CommMsgParser& parser, Reply& state)
        {
            AppModule& module = AppModule::instance();
            const CliMsgIdOrString text = CliMsgIdOrString::literal(reply.text.c_str());
            switch (reply.code) {
            case 262:
                failure.clear();
                module.exitWithMessageEx(text, CliMsgIdOrString::literal(module.getCaption().c_str()),
                                         msgBoxIconError);
                return;
            case 334: {
                uint16_t subCode = 0;
                parser.parseUINT16(subCode);
                if (subCode == 9001) {
                    if (!state.noDialog)
                        dialog.post(realMoneyDocumentsSignal, 0);
                    failure.clear();
                    module.reportWithAppCaption(text, DialogParentReference(), 0, 0);
                    return;
                }
                if (subCode == 1002)
                    module.reportMsgBox(AppModule::getLobbyModule().getSignal(), text, realMoneyCaption, state.parent,
                                        MsgBoxButtonsOk, msgBoxIconWarning, 4339, 1);
                else
                    module.report(text, realMoneyCaption, state.parent, 0, 0);
                break;
            }
            case 358:
                showAttemptsLeft(parser.parseEnded() ? 1 : readUINT16(parser), state);
                break;
            case 403: {
                closeRealMoneyDialogs(state);
                MsgBoxOptions buttons;
                buttons.options.push_back(std::make_unique<MsgBoxOpt>(MsgBoxOpt{1, "TXTCLI_Upload_Documents"}));
                buttons.options.push_back(std::make_unique<MsgBoxOpt>(MsgBoxOpt{0, "TXTCLI_Cancel"}));
                module.reportMsgBox(AppModule::getLobbyModule().getSignal(), text, realMoneyCaption,
                                    DialogParentReference(), buttons, 0, 4400, 1);
                break;
            }
            case 429:
                // Those found when the reply came, when still alive.
                for (Dialog* found : state.found)
                    AuthClientConnectionImpl::destroyDialog(found);
                break;
            case 461:
                closeRealMoneyDialogs(state);
                module.showBrandMessage(reply.text.c_str());
                break;
            default:
                module.report(text, realMoneyCaption, state.parent, 0, 0);
                break;
            }
            failure.clear();
            if (!state.noDialog && errorSignal)
                dialog.post(errorSignal, 1);
        }

        static uint16_t readUINT16(CommMsgParser& parser)
        {
            uint16_t value = 0;
            parser.parseUINT16(value);
            return value;
        }

        void showAttemptsLeft(uint16_t attempts, const Reply& state)
        {
            MsgTemplate page(attempts);
            PString text;
            page.appendSection(text, attempts ? "NATIONAL_REG_NUM_FAILURE" : "NATIONAL_REG_NUM_FAILURE_NO_ATEMP");
            std::unique_ptr<Dialog> box = std::make_unique<MsgBoxT<uint16_t>>(
                &AppModule::getLobbyModule().getSignal(), CliMsgIdOrString::literal(text.c_str()), realMoneyCaption,
                MsgBoxButtonsOk, msgBoxIconWarning, 4244, 1, attempts);
            AppModuleFacade::openDialog(box, state.parent, 1, false, nullptr, 1,
                                        HtmlDialogCreateParam::defaultPlacement);
        }

        // The real-money dialogs open now go; no-dialog mode holds from here on.
        static void closeRealMoneyDialogs(Reply& state)
        {
            destroyRealMoneyDialogs();
            state.noDialog = true;
            state.parent = DialogParentReference();
        }

        SignalReference dialog;
        FailureSignal failure;
        const int32_t successSignal;
        const int32_t errorSignal;
        const uint32_t successParam;
        UserAccount account;
        const bool flag;
    };

    std::unique_ptr<Session> session = std::make_unique<UpdateRealMoneyAccountSession>(
        parent, dialog, account, failureSignal, successSignal, successParam, flag);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}

void RegulatorConnection::genericModifyAccount(DialogParentReference parent, uint32_t msgId, uint32_t replyId,
                                               CommMsgBody& body)
{
    class GenericModifyAccountSession : public Session
    {
    public:
        GenericModifyAccountSession(const DialogParentReference& parent_, CommMsgBody& body_, uint32_t msgId_,
                                    uint32_t replyId_)
            : Session(parent_), msgId(msgId_), replyId(replyId_)
        {
            body.moveFrom(body_);
        }

        bool send(AuthClientConnection& connection) override
        {
            CommMsgBody copy;
            copy.copyFrom(body);
            if (!connection.postSessionMessage(*this, msgId, copy))
                return false;
            PLog("<- MSG_msgId");
            return true;
        }

        bool processMessage(AuthClientConnection&, uint32_t id, const CommMsgBody& reply) override
        {
            if (id != replyId) {
                log.unexpected(id);
                return false;
            }
            PLog("-> MSG_replyMsgId");
            try {
                CommMsgParser parser(reply);
                int16_t code = 0;
                parser.parseINT16(code);
                if (code != 0) {
                    const char* text;
                    parser.parseString(text);
                    PLog("MSG_replyMsgId error %i '%s'", code, text);
                    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), getParent(), 0, 0);
                }
            } catch (const PError& err) {
                log.caught(err, msgId);
            }
            return false;
        }

    private:
        const SessionLog log{"GenericModifyAccountSession"};
        CommMsgBody body;
        const uint32_t msgId;
        const uint32_t replyId;
    };

    std::unique_ptr<Session> session = std::make_unique<GenericModifyAccountSession>(parent, body, msgId, replyId);
    post(session, ConnectionCredentials::connectAskLogIn, false);
}
