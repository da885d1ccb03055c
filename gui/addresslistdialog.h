#ifndef gui_addresslistdialog_h_included
#define gui_addresslistdialog_h_included

#include <cstdint>
#include <vector>

#include "gui/addressreplies.h"
#include "gui/dialog.h"
#include "gui/helptemplate.h"

struct MsgBoxOpt;

// The buttons of the address search's prompt box (4566): "TXTCLI_Retype_Address" answers 0,
// "TXTCLI_Enter_Address_Manually" 1. Built once and kept for the life of the program.
const MsgBoxOpt* addressSearchButtons();

// Renders the found addresses for the list of an address search: the sections of "help.html" see
// the variables below, each entry with the current index set to it. Lives while the page is built.
class AddressListTemplate : public HelpTemplate
{
public:
    explicit AddressListTemplate(const std::vector<FoundAddress>& addresses_) : addresses(addresses_) {}

    // The list with its entries ("CASHIER-ADDRESS-LIST").
    void render(PString& out) { appendSection(out, "CASHIER-ADDRESS-LIST"); }
    // "ADDRESS-ENTRY", "ADDRESS-ID", "STREET", "CITY", "PROVINCE" (the state by name), "ZIP",
    // "COUNTRY" (by name), without regard to case, after the standard variables.
    void processVariable(PString& out, const char* name, const char* defaultValue) override;

private:
    const std::vector<FoundAddress>& addresses;
    size_t current = 0;
};

// The results of an address search to pick one from ("ADDRESS-LIST"). Results to the owner: 256 an
// address was picked (selectedAddressRecord), 1 "ok" (the address is typed by hand), 0 "cancel".
class AddressListDialog : public SimpleDialog
{
public:
    // The regulator's address search opens it under this id.
    static constexpr int32_t dialogIdValue = 4565;

    AddressListDialog(HtmlSignalInterface* owner, const std::vector<FoundAddress>& addresses, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;

    // The picked entry; PAssert while none is picked.
    FoundAddress selectedAddressRecord() const;
    int32_t getSelectedAddress() const { return selectedAddress; }
    const std::vector<FoundAddress>& getAddresses() const { return addresses; }

private:
    const std::vector<FoundAddress> addresses;
    int32_t selectedAddress = -1;
};

#endif
