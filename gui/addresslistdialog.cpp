#include "gui/addresslistdialog.h"

#include <cstring>

#include "gui/countries.h"
#include "gui/dialogitems.h"
#include "gui/i18n/htmlescape.h"
#include "gui/msgbox.h"
#include "gui/regions.h"
#include "plib/perror.h"

namespace
{
bool isElement(const char* element, const char* name)
{
    return element && strcmp(element, name) == 0;
}

bool isName(const char* name, const char* expected)
{
    return PString::compareIgnoreCase(name, expected) == 0;
}
} // namespace

const MsgBoxOpt* addressSearchButtons()
{
    static const MsgBoxOpt buttons[] = {
        {0, "TXTCLI_Retype_Address"}, {1, "TXTCLI_Enter_Address_Manually"}, {-1, {}}};
    return buttons;
}

void AddressListTemplate::processVariable(PString& out, const char* name, const char* defaultValue)
{
    const size_t before = out.length();
    HelpTemplate::processVariable(out, name, defaultValue);
    if (out.length() != before)
        return;
    if (isName(name, "ADDRESS-ENTRY")) {
        for (current = 0; current < addresses.size(); ++current)
            appendSection(out, "ADDRESS-LIST.ENTRY");
        current = 0;
        return;
    }
    if (current >= addresses.size())
        return;
    const FoundAddress& address = addresses[current];
    if (isName(name, "ADDRESS-ID")) {
        if (current > 0) {
            out.append(":");
            out.appendUint(static_cast<uint32_t>(current));
        }
    } else if (isName(name, "STREET")) {
        htmlEscapeMultiline(out, address.street.c_str());
    } else if (isName(name, "CITY")) {
        htmlEscapeMultiline(out, address.city.c_str());
    } else if (isName(name, "ZIP")) {
        htmlEscapeMultiline(out, address.zip.c_str());
    } else if (isName(name, "PROVINCE")) {
        const char* state = regionNameByCode(address.province.c_str(), address.country.c_str());
        htmlEscapeMultiline(out, *state ? state : address.province.c_str());
    } else if (isName(name, "COUNTRY")) {
        if (!address.country.isEmpty())
            htmlEscapeMultiline(out, countryNameByCode(address.country.c_str()));
    }
}

AddressListDialog::AddressListDialog(HtmlSignalInterface* owner, const std::vector<FoundAddress>& addresses_,
                                     int32_t dialogId)
    : SimpleDialog(owner, "ADDRESS-LIST", dialogId), addresses(addresses_)
{
}

FoundAddress AddressListDialog::selectedAddressRecord() const
{
    if (selectedAddress < 0 || static_cast<size_t>(selectedAddress) >= addresses.size())
        throw PAssert("selectedAddress", "gui/addresslistdialog", __LINE__);
    return addresses[static_cast<size_t>(selectedAddress)];
}

bool AddressListDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        PString list;
        AddressListTemplate(addresses).render(list);
        dialogSetText(*this, "addresses", list.c_str());
        return true;
    }
    if (event != 6)
        return false;
    if (isElement(element, "address")) {
        int32_t picked = selectedAddress;
        itemMessage("address", itemGetCheck, &picked);
        selectedAddress = picked;
        dialogPostResult(*this, 256);
        return true;
    }
    if (isElement(element, "ok") || isElement(element, "cancel")) {
        dialogPostResult(*this, isElement(element, "ok") ? 1 : 0);
        return true;
    }
    return false;
}
