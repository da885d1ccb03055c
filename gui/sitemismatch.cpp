#include "gui/sitemismatch.h"

#include <memory>

#include "gui/clientmismatcherrordialog.h"
#include "gui/climsgidorstring.h"
#include "gui/i18n/i18n_str.h"
#include "gui/sitetable.h"
#include "gui/ustring.h"
#include "gui/wyxpoker.h"

namespace
{
// The international site's row, named by licence flag 0.
constexpr uint32_t internationalLicenceFlag = 0;

void formatText(PString& out, const char* key, const char* a0 = nullptr, const char* a1 = nullptr,
                const char* a2 = nullptr, const char* a3 = nullptr)
{
    i18nFormat(out, i18nCurrentLocale, CliMsgId(key), a0, a1, a2, a3);
}
}

void reportSiteMismatch(const DialogParentReference& parent, uint32_t licenceFlag, const char* downloadText)
{
    AppModule& module = AppModule::instance();
    const int32_t row = siteRowByLicenceFlag(licenceFlag);
    PString message;
    if (row >= 0) {
        const char* siteName = siteNameOfRow(static_cast<size_t>(row));
        formatText(message, "TXTCLI_Your_N0_account_can_only_be_us_ELL", module.getUserName().c_str(), siteName,
                   editionSiteName(), siteName);
    } else {
        CliMsgIdOrString("TXTCLI_This_version_of_the_Kestrune_ELL").getText(message);
    }

    if (!isNonEmptyText(downloadText)) {
        module.reportWithAppCaption(CliMsgIdOrString::literal(message.c_str()), parent, 2, 0);
        return;
    }
    if (AppModuleFacade::findDialogById(ClientMismatchErrorDialog::dialogIdValue))
        return;

    const char* accountSite =
        siteNameOfRow(static_cast<size_t>(row >= 0 ? row : siteRowByLicenceFlag(internationalLicenceFlag)));
    PString caption;
    formatText(caption, "TXTCLI_N0_Log_In_Error", editionSiteName());
    PString buttonText;
    formatText(buttonText, "TXTCLI_Upgrade_to_N0", accountSite);
    std::unique_ptr<Dialog> dialog = std::make_unique<ClientMismatchErrorDialog>(
        module.getModuleSignal(), downloadText, caption.c_str(), message.c_str(), buttonText.c_str(),
        ClientMismatchErrorDialog::dialogIdValue);
    AppModuleFacade::openDialog(dialog, parent, 1, false, nullptr, 1, HtmlDialogCreateParam::defaultPlacement);
}
