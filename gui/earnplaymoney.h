#ifndef gui_earnplaymoney_h_included
#define gui_earnplaymoney_h_included

#include <cstdint>

#include "plib/commsrvtime.h"

class PString;

// The cashier's earn-play-money information: an offer exists when the year of its time is not 0.
struct EarnPlayMoneyInfo
{
    CommSrvTime availableTime;
    uint64_t cents = 0;

    bool hasOffer() const { return availableTime._year != 0; }
};

// What made the user ask for a viewing.
enum ePlayMoneyAdTriggerType : int32_t
{
    ePlayMoneyAdTriggerCashier = 1,
    ePlayMoneyAdTriggerMoneyAvailable = 2,
    ePlayMoneyAdTriggerTournRegistration = 3,
    ePlayMoneyAdTriggerMoneyAvailableOther = 4,
    ePlayMoneyAdTriggerLobby = 5,
};

// The video page's verdict.
enum ePlayMoneyAdWatchResult : int32_t
{
    ePlayMoneyAdWatched = 1,
    ePlayMoneyAdStopped = 2,
    ePlayMoneyAdNoVideo = 3,
};

// The page's verdict text "<viewing id>/<result>", optionally followed by "/" and more: both
// decimal and not 0. False (nothing set) for any other text, a number past its type included.
bool parseEarnPlayMoneyVerdict(const char* begin, const char* end, uint64_t& viewingId, uint32_t& result);

// Appends the cents with two decimals in the current locale.
void formatEarnPlayMoneyAmount(PString& out, uint64_t cents);

// Appends the video page's address: the edition and site, the viewing id and the amount text each
// after random letters A to Y (three and two) in URL-safe Base64, the user's web id and, for
// testing, "&qa=1".
void composeEarnPlayMoneyAddress(PString& out, uint64_t viewingId, const char* amountText, const char* webId,
                                 bool testing);

#endif
