#ifndef gui_tourngamedescr_h_included
#define gui_tourngamedescr_h_included

#include <cstdint>

#include "gui/gamedescr.h"
#include "plib/pstring.h"

// The game description of a tournament or sit-and-go.
class TournGameDescr : public GameDescr
{
public:
    // The values of the full constructor, in its order.
    struct Fields
    {
        bool isSitAndGo = false;
        uint32_t game = 0;
        uint32_t limit = 0;
        bool hiLo = false;
        bool playMoney = false;
        uint8_t maxPerTable = 0;
        int16_t variantCode = 0;
        PString currencyCode;
        uint32_t identityNumber = 0;
        uint32_t players = 0;
        int64_t buyIn = 0;
        uint64_t fee = 0;
        uint32_t coinBuyIn = 0;
        uint8_t speed = 0;
        bool isFastFold = false;
        bool isTimeTournament = false;
        bool fifty50 = false;
        bool ticketAccepted = false;
        uint64_t ticketValue = 0;
        bool rebuys = false;
        int64_t bounty = 0;
        bool fixedBounty = false;
        bool progressiveKnockout = false;
        bool duroVav = false;
        bool exitWarningFlag = false;
        uint8_t listingKind = 0;
        bool winTheButton = false;
        bool zudaDodIdozi = false;
        bool isStarterEntry = false;
    };

    // The minimal form: everything else zero or empty, speed 1.
    TournGameDescr(bool isSitAndGo, bool playMoney, bool exitWarningFlag, bool zudaDodIdozi);
    // The full form; the names, identity texts and type set start empty, a speed of 0 becomes 1.
    explicit TournGameDescr(const Fields& fields);
    TournGameDescr(const TournGameDescr&) = default;
    TournGameDescr& operator=(const TournGameDescr&) = default;
    ~TournGameDescr() override = default;

    bool namedFlag1 = false;
    bool namedFlag2 = false;
    bool winTheButton = false;
    bool zudaDodIdozi = false;
    uint32_t typeSet[6] = {};
    bool isSitAndGo = false;
    bool isStarterEntry = false;
    // The quit warning counts registered tournaments in two groups by it.
    bool exitWarningFlag = false;
    uint32_t identityNumber = 0;
    uint32_t players = 0;
    int64_t buyIn = 0;
    uint64_t fee = 0;
    int64_t bounty = 0;
    uint32_t coinBuyIn = 0;
    uint8_t speed = 1;
    PString secondText;
    bool isFastFold = false;
    bool isTimeTournament = false;
    bool fixedBounty = false;
    bool progressiveKnockout = false;
    bool duroVav = false;
    bool fifty50 = false;
    bool ticketAccepted = false;
    uint64_t ticketValue = 0;
    bool rebuys = false;
    uint8_t listingKind = 0;
    PString name;
    PString identityText1;
    PString identityText2;
};

#endif
