#include "gui/realmoneyaccwizard.h"

#include <cstring>

#include "gui/addresslistdialog.h"
#include "gui/dialogitems.h"
#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/regulatorconnection.h"
#include "gui/wyxpoker.h"

namespace
{
// The element's text without the blanks and tabs at both ends.
PString trimmedText(HtmlDialog& dialog, const char* element)
{
    PString typed;
    dialogGetText(dialog, element, typed);
    const char* begin = PString::ltrim(typed.c_str());
    return PString(begin, PString::rtrim(begin));
}
} // namespace

RealMoneyAccWizard::RealMoneyAccWizard(HtmlSignalInterface* owner, const UserAccount& account_, bool realMoney_,
                                       int32_t dialogId, eRMTriggerPoint trigger_, bool addressSearch_)
    : SimpleDialog(owner, "REALMONEYACC-PAGE1", dialogId), realMoney(realMoney_), account(account_),
      trigger(trigger_), addressSearch(addressSearch_)
{
}

bool RealMoneyAccWizard::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 6 && element && strcmp(element, "find-address") == 0) {
        findAddress();
        return true;
    }
    return SimpleDialog::ProcessDialogEvent(event, element);
}

void RealMoneyAccWizard::findAddress()
{
    dialogEnable(*this, "find-address", false);
    const PString street = trimmedText(*this, "street-find");
    const PString zip = trimmedText(*this, "zip-find");
    if (street.isEmpty() && zip.isEmpty()) {
        AppModule::instance().reportMsgBox(*this, "TXTCLI_Please_enter_your_street_addre_ELL", "TXTCLI_Address_Search",
                                           getParentReference(), addressSearchButtons(), msgBoxIconInformation,
                                           searchPromptDialogId, 0);
        return;
    }
    account.street = street;
    account.postalCode = zip;
    dialogGetText(*this, "country-find", account.country);
    AppModule::getLobbyModule().getRegulatorConnection().rqFindAddressRequest(
        *this, getParentReference(), account.street.c_str(), account.postalCode.c_str(), account.country.c_str());
}

bool RealMoneyAccWizard::ProcessDialogSignal(Dialog* child, int32_t code)
{
    // The picked address goes into the account and, in the same order, into the search result;
    // the list then goes like every child the wizard leaves to its base.
    if (child && child->getDialogId() == AddressListDialog::dialogIdValue && code == 256 &&
        AppModuleFacade::isDialogAlive(child)) {
        searchResult = static_cast<AddressListDialog*>(child)->selectedAddressRecord();
        searchResult.province.toUpper();
        account.street = searchResult.street;
        account.city = searchResult.city;
        account.state = searchResult.province;
        account.postalCode = searchResult.zip;
        account.country = searchResult.country;
        addressFromSearch = true;
    }
    return false;
}
