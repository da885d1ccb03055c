#include <memory>
#include <vector>

#include "gui/climsgidorstring.h"
#include "gui/dialog.h"
#include "gui/lobbymodule.h"
#include "gui/playerstatusmigration.h"
#include "gui/playerstatusreply.h"
#include "gui/regulatorconnection.h"
#include "gui/requestsession.h"
#include "gui/termsofservicedialog.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr uint32_t statusRequestId = 7100;
constexpr uint32_t termsRequestId = 7106;
constexpr int32_t errorKind = 2;
// The application's message that a functionality is blocked in the limited log-in state.
constexpr int32_t functionalityBlockedDialogId = 0x8000064;

using StatusSessionShape = RequestSessionShape<AuthClientConnection>;

// The server's text, shown as an error under the session's parent.
void showError(const char* text, const DialogParentReference& parent)
{
    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(text), parent, errorKind, 0);
}

// The terms of service, opened without parent; the dialog holds the gate in its checking state
// until it goes. A dialog that cannot be opened is destroyed at once.
void openTermsOfService(RegulatorConnection& regulator)
{
    AppModule& module = AppModule::instance();
    auto dialog = std::make_unique<TermsOfServiceDialog>(&AppModule::getLobbyModule().getSignal(), &regulator,
                                                         TermsOfServiceDialog::dialogIdValue);
    if (module.openDialog(dialog.get(), DialogParentReference(), 1, 0, nullptr, 1,
                          HtmlDialogCreateParam::defaultPlacement))
        dialog.release();
}
} // namespace

void RegulatorConnection::postPlayerStatusCheck(DialogParentReference parent, ConnectionCredentials mode)
{
    // Asks for the player's status (7100 with the client version tag) and runs the reply's actions.
    class CheckPlayerStatusSession : public StatusSessionShape
    {
    public:
        CheckPlayerStatusSession(const DialogParentReference& parent_, RegulatorConnection& regulator_)
            : StatusSessionShape("CheckPlayerStatusSession", statusRequestId, parent_), regulator(&regulator_)
        {
        }
        // While the session holds the regulator, the check ends with it; the terms dialog takes over
        // that end when it opens.
        ~CheckPlayerStatusSession() override
        {
            if (regulator)
                regulator->endStatusCheck();
        }

        // The reply is awaited in every case: the regulator refuses no message id.
        bool send(AuthClientConnection& connection) override
        {
            CommMsgBody body;
            compose(body);
            connection.postSessionMessage(*this, requestId, body);
            log.sent(requestId);
            return true;
        }

    protected:
        void compose(CommMsgBody& body) override
        {
            PString tag("[");
            tag.append(AppModule::instance().getVersionText());
            body.composeString(tag.c_str());
        }

        void onSuccess(CommMsgParser& parser) override
        {
            AppModule& module = AppModule::instance();
            CommMsgBody blockBody;
            parser.parseMsgBody(blockBody);
            CommMsgParser blockParser(blockBody);
            PlayerStatusBlock block;
            try {
                block.parse(blockParser);
            } catch (const PError&) {
                module.applyPlayerStatusBlock(block); // what came before the break stays
                throw;
            }
            module.applyPlayerStatusBlock(block);

            uint32_t count = 0;
            parser.parseUINT32(count);
            if (playerStatusConfirmsAtOnce(parser, count))
                regulator->onPlayerStatusConfirmed();
            PlayerStatusMigration migration;
            for (uint32_t i = 0; i < count; ++i) {
                PlayerStatusAction action;
                action.parse(parser);
                run(action, migration);
            }
            migration.decide(module, count);
            module.onAccountStateReady(statusRequestId + 1);
        }

        void showServerText(const char* text) override { showError(text, getParent()); }

    private:
        void run(const PlayerStatusAction& action, PlayerStatusMigration& migration)
        {
            switch (action.type) {
            case PlayerStatusAction::migrationRequest:
                migration.migrationRequest(action);
                break;
            case PlayerStatusAction::termsOfService:
                if (regulator) {
                    RegulatorConnection& held = *regulator;
                    regulator = nullptr;
                    openTermsOfService(held);
                }
                break;
            case PlayerStatusAction::reconnectAll:
                AppModule::instance().postReconnectAll(nullptr);
                break;
            case PlayerStatusAction::accountOnOtherSite:
                migration.accountOnOtherSite(action);
                break;
            case PlayerStatusAction::message:
                showError(action.text.c_str(), getParent());
                break;
            default:
                break;
            }
        }

        RegulatorConnection* regulator;
    };

    std::unique_ptr<AuthClientConnection::Session> session =
        std::make_unique<CheckPlayerStatusSession>(parent, *this);
    statusCheckPending = true;
    post(session, mode, false);
}

void RegulatorConnection::signEulaTerms(DialogParentReference parent)
{
    // Tells the regulator that the user accepted the terms (7106); whatever the answer, the status
    // counts as confirmed.
    class SignEulaTermsSession : public StatusSessionShape
    {
    public:
        SignEulaTermsSession(const DialogParentReference& parent_, RegulatorConnection& regulator_)
            : StatusSessionShape("SignEulaTermsSession", termsRequestId, parent_), regulator(regulator_)
        {
        }
        ~SignEulaTermsSession() override { regulator.endStatusCheck(); }

        bool send(AuthClientConnection& connection) override
        {
            CommMsgBody body;
            connection.postSessionMessage(*this, requestId, body);
            log.sent(requestId);
            return true;
        }

    protected:
        void compose(CommMsgBody&) override {}
        void onSuccess(CommMsgParser&) override { confirm(); }
        bool onError(int16_t, const char* text, CommMsgParser&) override
        {
            showServerText(text);
            confirm();
            return true;
        }
        void showServerText(const char* text) override { showError(text, getParent()); }

    private:
        void confirm()
        {
            regulator.onPlayerStatusConfirmed();
            AppModule& module = AppModule::instance();
            std::vector<Dialog*> blocked;
            module.collectDialogsById(functionalityBlockedDialogId, blocked);
            for (Dialog* dialog : blocked) {
                if (module.destroyDialog(dialog))
                    delete dialog;
            }
        }

        RegulatorConnection& regulator;
    };

    std::unique_ptr<AuthClientConnection::Session> session = std::make_unique<SignEulaTermsSession>(parent, *this);
    statusCheckPending = true;
    post(session, ConnectionCredentials::connectAlways, false);
}
