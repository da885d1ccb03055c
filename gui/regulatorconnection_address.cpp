#include <memory>

#include "gui/addresslistdialog.h"
#include "gui/climsgidorstring.h"
#include "gui/i18n/i18n_str.h"
#include "gui/msgbox.h"
#include "gui/realmoneyaccwizard.h"
#include "gui/signalreference.h"
#include "gui/regulatorconnection.h"
#include "gui/regulatorrequest.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr int32_t errorKind = 2;

// The text of key formatted with the given argument texts.
CliMsgIdOrString formattedText(const char* key, const char* a0, const char* a1 = nullptr)
{
    PString formatted;
    i18nFormat(formatted, i18nCurrentLocale, CliMsgId(key), a0, a1);
    return CliMsgIdOrString::literal(formatted.c_str());
}

// The address search's own message, with the manual entry named in it.
CliMsgIdOrString searchText(const char* key)
{
    PString manual;
    i18nFormat(manual, i18nCurrentLocale, CliMsgId("TXTCLI_Enter_Address_Manually"));
    return formattedText(key, manual.c_str());
}

// The search prompt (4566): retype the address (0) or enter it by hand (1).
void showSearchPrompt(::HtmlSignalInterface& page, const CliMsgIdOrString& text, const DialogParentReference& parent)
{
    AppModule::instance().reportMsgBox(page, text, "TXTCLI_Address_Search", parent, addressSearchButtons(),
                                       msgBoxIconInformation, RealMoneyAccWizard::searchPromptDialogId, 0);
}
} // namespace

void RegulatorConnection::rqFindAddressRequest(::HtmlSignalInterface& page, DialogParentReference parent,
                                               const char* street, const char* postalCode, const char* country)
{
    // The matches go to the address list, none or an error to the search prompt.
    class FindAddressSession : public RequestSession
    {
    public:
        FindAddressSession(::HtmlSignalInterface& page_, const DialogParentReference& parent_, const char* street_,
                           const char* postalCode_, const char* country_)
            : RequestSession("FindAddressSession", 7180, parent_), page(page_), street(street_),
              postalCode(postalCode_), country(country_)
        {
        }

        // Another message than the reply ends the session without a line.
        bool processMessage(AuthClientConnection& connection, uint32_t msgId, const CommMsgBody& body) override
        {
            return msgId == requestId + 1 && RequestSession::processMessage(connection, msgId, body);
        }

    private:
        void compose(CommMsgBody& body) override
        {
            body.composeString(street.c_str()).composeString(postalCode.c_str()).composeString(country.c_str());
        }

        void onSuccess(CommMsgParser& parser) override
        {
            AddressMatchesReply reply;
            reply.parse(parser);
            if (reply.matches.empty()) {
                showSearchPrompt(page.get(), searchText("TXTCLI_The_address_you_entered_could__ELL"), getParent());
                return;
            }
            auto list = std::make_unique<AddressListDialog>(&page.get(), reply.matches,
                                                            AddressListDialog::dialogIdValue);
            if (AppModule::instance().openDialog(list.get(), getParent(), 1, 0, nullptr, 1,
                                                 HtmlDialogCreateParam::defaultPlacement))
                list.release();
        }

        bool onError(int16_t code, const char* text, CommMsgParser&) override
        {
            if (code == 204)
                showSearchPrompt(page.get(), searchText("TXTCLI_An_error_occurredX_Please_try__ELL"), getParent());
            else if (code == 493)
                showSearchPrompt(page.get(), searchText("TXTCLI_The_address_you_entered_could__ELL"), getParent());
            else
                showSearchPrompt(page.get(), CliMsgIdOrString::literal(text), getParent());
            return true;
        }

        SignalReference page;
        PString street;
        PString postalCode;
        PString country;
    };

    std::unique_ptr<Session> session =
        std::make_unique<FindAddressSession>(page, parent, street, postalCode, country);
    post(session, ConnectionCredentials::connectIfLoggedIn, false);
}

void RegulatorConnection::rqAddressConfig(::HtmlSignalInterface& dialog, DialogParentReference parent,
                                          UserAccount& account, bool flag, int dialogId, eRMTriggerPoint trigger)
{
    // Whatever the answer, the wizard opens: with the address search only when the configuration
    // offers it at this trigger point.
    class AddressConfigSession : public RequestSession
    {
    public:
        AddressConfigSession(::HtmlSignalInterface& dialog_, const DialogParentReference& parent_,
                             UserAccount& account_, bool flag_, int32_t dialogId_, eRMTriggerPoint trigger_)
            : RequestSession("AddressConfigSession", 7210, parent_), dialog(dialog_), account(&account_),
              flag(flag_), dialogId(dialogId_), trigger(trigger_)
        {
        }

        bool send(AuthClientConnection& connection) override
        {
            if (RequestSession::send(connection))
                return true;
            openWizard(false);
            return false;
        }

        // No text follows an error code here; the client's own message is shown, then the wizard
        // opens. Another message than the reply ends the session without a line.
        bool processMessage(AuthClientConnection&, uint32_t msgId, const CommMsgBody& body) override
        {
            if (msgId != requestId + 1)
                return false;
            log.received(msgId);
            bool finder = false;
            try {
                CommMsgParser parser(body);
                int16_t code = 0;
                parser.parseINT16(code);
                if (code != 0) {
                    PString number;
                    number.appendInt(code);
                    AppModule::instance().reportWithAppCaption(
                        formattedText("TXTCLI_Internal_Error_XN0_N1XX_Please_ELL", "0", number.c_str()), getParent(),
                        errorKind, 0);
                } else {
                    AddressConfigReply reply;
                    reply.parse(parser);
                    finder = reply.finderOn(trigger);
                }
            } catch (const PError& err) {
                log.caught(err, msgId);
            }
            openWizard(finder);
            return false;
        }

    private:
        void compose(CommMsgBody& body) override { body.composeINT32(1); }

        void openWizard(bool finder)
        {
            openRealMoneyWizard(dialog.get(), getParent(), *account, flag, dialogId, trigger, finder);
        }

        SignalReference dialog;
        UserAccount* account;
        bool flag;
        int32_t dialogId;
        eRMTriggerPoint trigger;
    };

    std::unique_ptr<Session> session =
        std::make_unique<AddressConfigSession>(dialog, parent, account, flag, dialogId, trigger);
    post(session, ConnectionCredentials::connectIfLoggedIn, false);
}

void RegulatorConnection::openRealMoneyWizard(::HtmlSignalInterface& dialog, DialogParentReference parent,
                                              UserAccount& account, bool flag, int dialogId, eRMTriggerPoint trigger,
                                              bool addressFinder)
{
    AppModule& module = AppModule::instance();
    if (module.activateDialog(parent, dialogId))
        return;
    auto wizard = std::make_unique<RealMoneyAccWizard>(&dialog, account, flag, dialogId, trigger, addressFinder);
    if (module.openDialog(wizard.get(), parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement))
        wizard.release();
}
