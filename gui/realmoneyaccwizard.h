#ifndef gui_realmoneyaccwizard_h_included
#define gui_realmoneyaccwizard_h_included

#include <cstdint>

#include "gui/addressreplies.h"
#include "gui/dialog.h"
#include "gui/regulatorconnection.h"
#include "gui/useraccount.h"

// Collects the legal identity data a real-money account still lacks. This is its first page
// ("REALMONEYACC-PAGE1") as far as the address search goes: "find-address" sends the typed street and
// postal code with the chosen country to the regulator's address search, the address list (4565)
// or the search prompt (4566) answers here. The owner is the lobby module's dialog-signal handler.
class RealMoneyAccWizard : public SimpleDialog
{
public:
    // The real-money form and the account verification.
    static constexpr int32_t realMoneyDialogId = 4241;
    static constexpr int32_t verificationDialogId = 4242;
    static constexpr int32_t searchPromptDialogId = 4566;

    // realMoney: the real-money form (else the account verification); addressSearch: the address
    // search may be offered.
    RealMoneyAccWizard(HtmlSignalInterface* owner, const UserAccount& account, bool realMoney, int32_t dialogId,
                       eRMTriggerPoint trigger, bool addressSearch);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // A picked address (4565, 256) is taken over; every child is then destroyed by the base.
    bool ProcessDialogSignal(Dialog* child, int32_t code) override;

    const UserAccount& getAccount() const { return account; }
    bool isRealMoney() const { return realMoney; }
    eRMTriggerPoint getTrigger() const { return trigger; }
    bool isAddressSearchAllowed() const { return addressSearch; }
    bool isAddressFromSearch() const { return addressFromSearch; }
    const FoundAddress& getSearchResult() const { return searchResult; }

private:
    void findAddress();

    const bool realMoney;
    UserAccount account;
    const eRMTriggerPoint trigger;
    const bool addressSearch;
    bool addressFromSearch = false;
    FoundAddress searchResult;
};

#endif
