#ifndef protocols_viruv_tableclientprotocols_thin_h_included
#define protocols_viruv_tableclientprotocols_thin_h_included

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "casino/atf/atfi18npstring.h"
#include "plib/pblock.h"
#include "protocols/viruv/tablecommonstructs_thin.h"

// The table protocol: the structures and the "player" messages between one player's client and
// the table server. Every message is Protocol_ and its name, with its name and id as msgName and
// msgId; every class lists its fields in wire order in atfFields(), and the thin pattern's walkers
// give clear, equals, toTraceString, composeMsg, parseMsg and validateBody. A class writes one of
// those itself only where its wire form departs from its field list.
namespace TableClientProtocols
{
// A condition on an earlier field: its value is one of a few codes.
struct AnyOf
{
    int64_t values[3];
    constexpr bool operator()(int64_t v) const { return v == values[0] || v == values[1] || v == values[2]; }
};

// A text that a trace never shows: the trace gives its name and "=" alone.
struct UntracedTextForms : Atf::FieldForms<WipedPString>
{
    static void trace(PString&, const PString&) {}
};

template <class T, class M>
constexpr Atf::Field<T, M, UntracedTextForms> untracedField(const char* name, M T::*member,
                                                            const char* file = __builtin_FILE(),
                                                            int line = __builtin_LINE())
{
    return {name, member, file, line};
}

// A board position: board number and card number.
struct CardPosition : Atf::ThinStruct<CardPosition>
{
    int8_t boardNumber = 0;
    int8_t cardNumber = 0;

    CardPosition() = default;
    CardPosition(int8_t boardNumber_, int8_t cardNumber_) : boardNumber(boardNumber_), cardNumber(cardNumber_) {}

    static constexpr auto atfFields()
    {
        using M = CardPosition;
        return std::tuple{Atf::field("boardNumber", &M::boardNumber), Atf::field("cardNumber", &M::cardNumber)};
    }
};

// A card dealt to the player; a suit of 0 would end the list it travels in.
struct PlayerCard : Atf::ThinStruct<PlayerCard>
{
    char suit = '0';
    uint8_t rank = 0;
    uint8_t shown = 0;

    static constexpr auto atfFields()
    {
        using M = PlayerCard;
        return std::tuple{Atf::field("suit", &M::suit), Atf::field("rank", &M::rank), Atf::field("shown", &M::shown)};
    }
};

struct BetOption : Atf::ThinStruct<BetOption>
{
    char act = '0';
    uint32_t amount = 0;

    static constexpr auto atfFields()
    {
        using M = BetOption;
        return std::tuple{Atf::field("act", &M::act), Atf::field("amount", &M::amount)};
    }
};

// One option of an action request. An option with amountMin equal to amountMax travels short
// (action, amountMin); any other long ('*', then the five fields). A short option read keeps its
// amountStep and chipQuantum.
struct ActionOption : Atf::ThinStruct<ActionOption>
{
    static constexpr char longFormMark = '*';

    char action = '0';
    uint32_t amountMin = 0;
    uint32_t amountMax = 0;
    uint32_t amountStep = 100;
    uint32_t chipQuantum = 1;

    static constexpr auto atfFields()
    {
        using M = ActionOption;
        return std::tuple{Atf::field("action", &M::action), Atf::field("amountMin", &M::amountMin),
                          Atf::field("amountMax", &M::amountMax), Atf::field("amountStep", &M::amountStep),
                          Atf::field("chipQuantum", &M::chipQuantum)};
    }

    // PAssert for a short option whose action is '*': the reader would take it for a long one.
    void composeMsg(CommMsgBody& body) const;
    void parseMsg(CommMsgParser& parser);
    static void validateInline(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report);
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report)
    {
        validateInline(parser, validator, path, report);
    }
};

struct PlayerCardInfo : Atf::ThinStruct<PlayerCardInfo>
{
    int8_t seat = -1;
    uint8_t numOfCards = 0;

    static constexpr auto atfFields()
    {
        using M = PlayerCardInfo;
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("numOfCards", &M::numOfCards)};
    }
};

struct SeatAmount : Atf::ThinStruct<SeatAmount>
{
    int8_t seat = -1;
    uint32_t amount = 0;

    static constexpr auto atfFields()
    {
        using M = SeatAmount;
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("amount", &M::amount)};
    }
};

// An amount of 0 would end the list it travels in.
struct BountyGreeting : Atf::ThinStruct<BountyGreeting>
{
    uint32_t amount = 0;
    WipedPString bountyLoser;

    static constexpr auto atfFields()
    {
        using M = BountyGreeting;
        return std::tuple{Atf::field("amount", &M::amount), Atf::field("bountyLoser", &M::bountyLoser)};
    }
};

struct PositionedCard : Atf::ThinStruct<PositionedCard>
{
    uint8_t pos = 0;
    Card card;

    static constexpr auto atfFields()
    {
        using M = PositionedCard;
        return std::tuple{Atf::field("pos", &M::pos), Atf::field("card", &M::card)};
    }
};

struct PlayerOrBoardCard : Atf::ThinStruct<PlayerOrBoardCard>
{
    int8_t playerOrboard = 0;
    uint8_t pos = 0;
    Card card;

    static constexpr auto atfFields()
    {
        using M = PlayerOrBoardCard;
        return std::tuple{Atf::field("playerOrboard", &M::playerOrboard), Atf::field("pos", &M::pos),
                          Atf::field("card", &M::card)};
    }
};

// Always one nested body.
struct NestedBoardCard : Atf::ThinStruct<NestedBoardCard, Atf::NestedBody>
{
    PlayerOrBoardCard c;

    static constexpr auto atfFields()
    {
        using M = NestedBoardCard;
        return std::tuple{Atf::field("c", &M::c)};
    }
};

// A player's bet totals; an empty nested body while both are 0 and nothing else was ever written.
struct TotalBetInfo : Atf::ThinStruct<TotalBetInfo, Atf::NestedBodyWithDefault>
{
    int64_t sumOfBets = 0;
    int64_t netWon = 0;

    static constexpr auto atfFields()
    {
        using M = TotalBetInfo;
        return std::tuple{Atf::field("sumOfBets", &M::sumOfBets), Atf::field("netWon", &M::netWon)};
    }
};

// A card of the power-card game's dictionary: always one nested body.
struct CardDictionaryEntry : Atf::ThinStruct<CardDictionaryEntry, Atf::NestedBody>
{
    Card index;
    Card card;

    static constexpr auto atfFields()
    {
        using M = CardDictionaryEntry;
        return std::tuple{Atf::field("index", &M::index), Atf::field("card", &M::card)};
    }
};

// What a tournament kick adds; nextSchedTourn travels only for a next recurring tournament.
struct TournKickExtras : Atf::ThinStruct<TournKickExtras>
{
    WipedPString socialToken;
    uint32_t nextRecurringTournId = 0;
    HomeClubTournInfo nextSchedTourn;
    uint32_t headBounty = 0;

    static constexpr auto atfFields()
    {
        using M = TournKickExtras;
        return std::tuple{Atf::field("socialToken", &M::socialToken),
                          Atf::field("nextRecurringTournId", &M::nextRecurringTournId),
                          Atf::field("nextSchedTourn", &M::nextSchedTourn).when(&M::nextRecurringTournId, Atf::nonZero),
                          Atf::field("headBounty", &M::headBounty)};
    }
};

// The notice shown when a player leaves a tournament table. msgId selects the fields that follow
// it ('+' place and extras, '-' extras, ',' place, pop-up and extras, 'k' place, pop-up and social
// token, 'Q' the next flight); the pop-up text, the service mask and the award end every form, so
// ',' and 'k' carry str_popup twice and the second one stays. Travels as an empty nested body
// while it equals a cleared one.
struct KickClientMsg : Atf::ThinStruct<KickClientMsg, Atf::NestedBodyWithDefault>
{
    static constexpr uint16_t placeAndExtras = '+';
    static constexpr uint16_t extrasOnly = '-';
    static constexpr uint16_t placePopupAndExtras = ',';
    static constexpr uint16_t placePopupAndToken = 'k';
    static constexpr uint16_t nextFlight = 'Q';

    uint16_t msgId = 0;
    TournKickExtras tpkes;
    uint32_t placeI = 0;
    uint32_t tournId = 0;
    WipedPString nextFlightTargetServer;
    I18nPString nextFlightTournName;
    WipedPString str_popup;
    WipedPString socialToken;
    uint32_t msgServiceBitMask = 0;
    int32_t award = 0;

    static constexpr auto atfFields()
    {
        using M = KickClientMsg;
        constexpr AnyOf withPlace{{placeAndExtras, placePopupAndExtras, placePopupAndToken}};
        constexpr AnyOf withPopup{{placePopupAndExtras, placePopupAndToken, placePopupAndToken}};
        constexpr AnyOf withExtras{{placeAndExtras, extrasOnly, placePopupAndExtras}};
        constexpr auto isNextFlight = Atf::equalTo(nextFlight);
        return std::tuple{Atf::field("msgId", &M::msgId),
                          Atf::field("placeI", &M::placeI).when(&M::msgId, withPlace),
                          Atf::field("str_popup", &M::str_popup).when(&M::msgId, withPopup),
                          Atf::field("tpkes", &M::tpkes).when(&M::msgId, withExtras),
                          Atf::field("socialToken", &M::socialToken).when(&M::msgId, Atf::equalTo(placePopupAndToken)),
                          Atf::field("tournId", &M::tournId).when(&M::msgId, isNextFlight),
                          Atf::field("nextFlightTargetServer", &M::nextFlightTargetServer).when(&M::msgId, isNextFlight),
                          Atf::field("nextFlightTournName", &M::nextFlightTournName).when(&M::msgId, isNextFlight),
                          Atf::field("str_popup", &M::str_popup),
                          Atf::field("msgServiceBitMask", &M::msgServiceBitMask),
                          Atf::field("award", &M::award)};
    }
};

// A notice for this user alone.
struct UserSpecificNotif : Atf::ThinStruct<UserSpecificNotif>
{
    I18nPString str;
    uint32_t msgSeqId = 0;

    static constexpr auto atfFields()
    {
        using M = UserSpecificNotif;
        return std::tuple{Atf::field("str", &M::str), Atf::field("msgSeqId", &M::msgSeqId)};
    }
};

// The reply to a rebuy or an add-on: an error with its text, or what the chips came to.
struct ChipsPurchaseReply
{
    uint8_t errcode = 0;
    WipedPString errstr;
    CommMsgBody clientMsg_txtEx;
    uint32_t chips = 0;
    uint32_t money = 0;
    uint32_t pChips = 0;
    uint32_t fppTaken = 0;
    uint32_t tChips = 0;
    uint32_t wChips = 0;
    uint32_t infoType = 0;
    WipedPString info;
    uint64_t pChips64 = 0;
    uint16_t rebuysDone = 0;
    uint16_t addonsDone = 0;
    int16_t rebuysLeft = 0;
    uint32_t finalFlightTournId = 0;
    int32_t moneyAfter = 0;
    int32_t realMoney = 0;
    int32_t realTChips = 0;
    int32_t tChipsAfter = 0;

    static constexpr auto chipsPurchaseFields()
    {
        using M = ChipsPurchaseReply;
        constexpr auto failed = Atf::nonZero;
        constexpr auto done = Atf::equalTo(0);
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr).when(&M::errcode, failed),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx).when(&M::errcode, failed),
                          Atf::field("chips", &M::chips).when(&M::errcode, done),
                          Atf::field("money", &M::money).when(&M::errcode, done),
                          Atf::field("pChips", &M::pChips).when(&M::errcode, done),
                          Atf::field("fppTaken", &M::fppTaken).when(&M::errcode, done),
                          Atf::field("tChips", &M::tChips).when(&M::errcode, done),
                          Atf::field("wChips", &M::wChips).when(&M::errcode, done),
                          Atf::field("infoType", &M::infoType).when(&M::errcode, done),
                          Atf::field("info", &M::info).when(&M::errcode, done),
                          Atf::field("pChips64", &M::pChips64).when(&M::errcode, done),
                          Atf::field("rebuysDone", &M::rebuysDone).when(&M::errcode, done),
                          Atf::field("addonsDone", &M::addonsDone).when(&M::errcode, done),
                          Atf::field("rebuysLeft", &M::rebuysLeft).when(&M::errcode, done),
                          Atf::field("finalFlightTournId", &M::finalFlightTournId).when(&M::errcode, done),
                          Atf::field("moneyAfter", &M::moneyAfter).when(&M::errcode, done),
                          Atf::field("realMoney", &M::realMoney).when(&M::errcode, done),
                          Atf::field("realTChips", &M::realTChips).when(&M::errcode, done),
                          Atf::field("tChipsAfter", &M::tChipsAfter).when(&M::errcode, done)};
    }
};

// Log-in to a table; a body may end after notShowWhenAllIn or after sitOutNextHand.
struct Protocol_MSG_TABLE_LOGIN : Atf::ThinMessage<Protocol_MSG_TABLE_LOGIN>
{
    static constexpr uint32_t msgId = 1;
    static constexpr const char* msgName = "MSG_TABLE_LOGIN";
    WipedPString user;
    uint32_t clientSiteId = 0;
    bool notShowWhenAllIn = false;
    bool sitOutNextHand = false;
    bool useAllInitStacks = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_LOGIN;
        return std::tuple{Atf::field("user", &M::user).max(20),
                          Atf::field("clientSiteId", &M::clientSiteId).max(16777216),
                          Atf::field("notShowWhenAllIn", &M::notShowWhenAllIn),
                          Atf::field("sitOutNextHand", &M::sitOutNextHand).endMark(),
                          Atf::field("useAllInitStacks", &M::useAllInitStacks).endMark()};
    }
};

struct Protocol_MSG_TABLE_LOGIN_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_LOGIN_REPLY>
{
    static constexpr uint32_t msgId = 2;
    static constexpr const char* msgName = "MSG_TABLE_LOGIN_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    int8_t seat = -1;
    uint8_t sittingStatus = 1;
    WipedPString clientIP;
    uint32_t waitingStatus = 0;
    CommMsgBody clientMsg_txtEx;
    int8_t autoRebuyOptions = -1;
    uint16_t autoRebuyBigBets = 0;
    uint16_t autoRebuyFallUnderBigBets = 0;
    uint16_t autoRebuyFallUnderPercents = 0;
    bool playerRITFavored = false;
    bool campingPreventionEnabled = false;
    bool isTableDealingHands = false;
    uint16_t campingCountingDownSec = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_LOGIN_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("seat", &M::seat),
                          Atf::field("sittingStatus", &M::sittingStatus),
                          Atf::field("clientIP", &M::clientIP),
                          Atf::field("waitingStatus", &M::waitingStatus),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx),
                          Atf::field("autoRebuyOptions", &M::autoRebuyOptions),
                          Atf::field("autoRebuyBigBets", &M::autoRebuyBigBets),
                          Atf::field("autoRebuyFallUnderBigBets", &M::autoRebuyFallUnderBigBets),
                          Atf::field("autoRebuyFallUnderPercents", &M::autoRebuyFallUnderPercents),
                          Atf::field("playerRITFavored", &M::playerRITFavored),
                          Atf::field("campingPreventionEnabled", &M::campingPreventionEnabled),
                          Atf::field("isTableDealingHands", &M::isTableDealingHands),
                          Atf::field("campingCountingDownSec", &M::campingCountingDownSec)};
    }
};

struct Protocol_MSG_TABLE_LOGOUT : Atf::ThinMessage<Protocol_MSG_TABLE_LOGOUT>
{
    static constexpr uint32_t msgId = 3;
    static constexpr const char* msgName = "MSG_TABLE_LOGOUT";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_LOGOUT_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_LOGOUT_REPLY>
{
    static constexpr uint32_t msgId = 12;
    static constexpr const char* msgName = "MSG_TABLE_LOGOUT_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    TotalBetInfo totalBetInfo;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_LOGOUT_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("totalBetInfo", &M::totalBetInfo)};
    }
};

// Asks for a seat.
struct Protocol_MSG_TABLE_SIT1 : Atf::ThinMessage<Protocol_MSG_TABLE_SIT1>
{
    static constexpr uint32_t msgId = 22;
    static constexpr const char* msgName = "MSG_TABLE_SIT1";
    uint8_t seat = 255;
    uint32_t verifyKey = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT1;
        return std::tuple{Atf::field("seat", &M::seat),
                          Atf::field("verifyKey", &M::verifyKey)};
    }
};

// The player's chips and the buy-in limits.
struct Protocol_MSG_TABLE_SIT1_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_SIT1_REPLY>
{
    static constexpr uint32_t msgId = 23;
    static constexpr const char* msgName = "MSG_TABLE_SIT1_REPLY";
    uint8_t errcode = 0;
    WipedPString errUser;
    uint32_t chips = 0;
    uint32_t minLimit = 0;
    uint32_t maxLimit = 0;
    uint32_t chipQuantum = 0;
    uint8_t playAddedMask = 0;
    uint32_t playAddedAmount = 0;
    int8_t seat = 0;
    uint8_t clientServiceFlag = 0;
    CommMsgBody clientMsg_txtEx;
    CommMsgBody currencyContextCli;
    uint32_t defaultBuyIn = 0;
    uint32_t ratHoleInSec = 0;
    uint64_t pmChips = 0;
    uint32_t userRollId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT1_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errUser", &M::errUser),
                          Atf::field("chips", &M::chips),
                          Atf::field("minLimit", &M::minLimit),
                          Atf::field("maxLimit", &M::maxLimit),
                          Atf::field("chipQuantum", &M::chipQuantum),
                          Atf::field("playAddedMask", &M::playAddedMask),
                          Atf::field("playAddedAmount", &M::playAddedAmount),
                          Atf::field("seat", &M::seat),
                          Atf::field("clientServiceFlag", &M::clientServiceFlag),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx),
                          Atf::field("currencyContextCli", &M::currencyContextCli),
                          Atf::field("defaultBuyIn", &M::defaultBuyIn),
                          Atf::field("ratHoleInSec", &M::ratHoleInSec),
                          Atf::field("pmChips", &M::pmChips),
                          Atf::field("userRollId", &M::userRollId)};
    }
};

// Sits down with chips and the automatic-rebuy settings; the trace never shows pwd.
struct Protocol_MSG_TABLE_SIT2 : Atf::ThinMessage<Protocol_MSG_TABLE_SIT2>
{
    static constexpr uint32_t msgId = 5;
    static constexpr const char* msgName = "MSG_TABLE_SIT2";
    int32_t chips = 0;
    WipedPString pwd;
    int8_t autoRebuyOpt = 0;
    uint16_t autoRebuyBigBets = 0;
    uint16_t autoRebuyFallUnderBigBets = 0;
    uint16_t autoRebuyFallUnderPercents = 0;
    bool notShowWhenAllIn = false;
    uint32_t realMoneyChips = 0;
    bool runItTwice = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT2;
        return std::tuple{Atf::field("chips", &M::chips).min(0),
                          untracedField("pwd", &M::pwd).max(100),
                          Atf::field("autoRebuyOpt", &M::autoRebuyOpt).range(0, 100),
                          Atf::field("autoRebuyBigBets", &M::autoRebuyBigBets).max(1000),
                          Atf::field("autoRebuyFallUnderBigBets", &M::autoRebuyFallUnderBigBets).max(1000),
                          Atf::field("autoRebuyFallUnderPercents", &M::autoRebuyFallUnderPercents).max(100),
                          Atf::field("notShowWhenAllIn", &M::notShowWhenAllIn),
                          Atf::field("realMoneyChips", &M::realMoneyChips).max(2000000000),
                          Atf::field("runItTwice", &M::runItTwice).endMark()};
    }
};

struct Protocol_MSG_TABLE_SIT2_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_SIT2_REPLY>
{
    static constexpr uint32_t msgId = 6;
    static constexpr const char* msgName = "MSG_TABLE_SIT2_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint8_t sittingStatus = 0;
    uint32_t waitingStatus = 0;
    CommMsgBody clientMsg_txtEx;
    uint32_t numOfSeats = 0;
    int32_t chipsAfter = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT2_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("sittingStatus", &M::sittingStatus),
                          Atf::field("waitingStatus", &M::waitingStatus),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx),
                          Atf::field("numOfSeats", &M::numOfSeats),
                          Atf::field("chipsAfter", &M::chipsAfter)};
    }
};

struct Protocol_MSG_TABLE_FORCE_SITOUT : Atf::ThinMessage<Protocol_MSG_TABLE_FORCE_SITOUT>
{
    static constexpr uint32_t msgId = 19;
    static constexpr const char* msgName = "MSG_TABLE_FORCE_SITOUT";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint8_t sittingStatus = 0;
    CommMsgBody clientMsg_txtEx;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_FORCE_SITOUT;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("sittingStatus", &M::sittingStatus),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx)};
    }
};

// The client sends timeBank alone; the server adds hasChipsPosted.
struct Protocol_MSG_TABLE_TIMEBANK : Atf::ThinMessage<Protocol_MSG_TABLE_TIMEBANK>
{
    static constexpr uint32_t msgId = 33;
    static constexpr const char* msgName = "MSG_TABLE_TIMEBANK";
    uint32_t timeBank = 0;
    bool hasChipsPosted = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_TIMEBANK;
        return std::tuple{Atf::field("timeBank", &M::timeBank).max(1800),
                          Atf::field("hasChipsPosted", &M::hasChipsPosted).endMark()};
    }
};

struct Protocol_MSG_TABLE_WARNING_BELL : Atf::ThinMessage<Protocol_MSG_TABLE_WARNING_BELL>
{
    static constexpr uint32_t msgId = 35;
    static constexpr const char* msgName = "MSG_TABLE_WARNING_BELL";
    int32_t delaySec = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_WARNING_BELL;
        return std::tuple{Atf::field("delaySec", &M::delaySec)};
    }
};

struct Protocol_MSG_TABLE_REQUESTACTION : Atf::ThinMessage<Protocol_MSG_TABLE_REQUESTACTION>
{
    static constexpr uint32_t msgId = 7;
    static constexpr const char* msgName = "MSG_TABLE_REQUESTACTION";
    std::vector<ActionOption> actionOpts;
    uint32_t actionReqSeq = 0;
    int32_t timeoutSec = 0;
    bool isNewGame = false;
    int32_t gameRound = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_REQUESTACTION;
        return std::tuple{Atf::field("actionOpts", &M::actionOpts).zeroTerminated(),
                          Atf::field("actionReqSeq", &M::actionReqSeq),
                          Atf::field("timeoutSec", &M::timeoutSec),
                          Atf::field("isNewGame", &M::isNewGame),
                          Atf::field("gameRound", &M::gameRound)};
    }
};

struct Protocol_MSG_TABLE_ADVANCED_BET : Atf::ThinMessage<Protocol_MSG_TABLE_ADVANCED_BET>
{
    static constexpr uint32_t msgId = 20;
    static constexpr const char* msgName = "MSG_TABLE_ADVANCED_BET";
    std::vector<BetOption> betOptions;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ADVANCED_BET;
        return std::tuple{Atf::field("betOptions", &M::betOptions).zeroTerminated()};
    }
};

struct Protocol_MSG_TABLE_PLAYERCARDS : Atf::ThinMessage<Protocol_MSG_TABLE_PLAYERCARDS>
{
    static constexpr uint32_t msgId = 9;
    static constexpr const char* msgName = "MSG_TABLE_PLAYERCARDS";
    std::vector<PlayerCard> playerCards;
    uint32_t specialServClient = 0;
    uint64_t handId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_PLAYERCARDS;
        return std::tuple{Atf::field("playerCards", &M::playerCards).zeroTerminated(),
                          Atf::field("specialServClient", &M::specialServClient),
                          Atf::field("handId", &M::handId)};
    }
};

struct Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS : Atf::ThinMessage<Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>
{
    static constexpr uint32_t msgId = 51;
    static constexpr const char* msgName = "MSG_TABLE_PLAYERCARDS_DRAWSETS";
    uint64_t handId = 0;
    uint8_t numSets = 0;
    CommMsgBody cardSetMsg;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS;
        return std::tuple{Atf::field("handId", &M::handId),
                          Atf::field("numSets", &M::numSets),
                          Atf::field("cardSetMsg", &M::cardSetMsg)};
    }
};

struct Protocol_MSG_TABLE_FOLDCARDS : Atf::ThinMessage<Protocol_MSG_TABLE_FOLDCARDS>
{
    static constexpr uint32_t msgId = 54;
    static constexpr const char* msgName = "MSG_TABLE_FOLDCARDS";
    std::vector<Card> msgCards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_FOLDCARDS;
        return std::tuple{Atf::field("msgCards", &M::msgCards).zeroTerminated()};
    }
};

struct Protocol_MSG_TABLE_HAND_RANK : Atf::ThinMessage<Protocol_MSG_TABLE_HAND_RANK>
{
    static constexpr uint32_t msgId = 21;
    static constexpr const char* msgName = "MSG_TABLE_HAND_RANK";
    WipedPString strHi;
    WipedPString strLo;
    uint8_t bestHigh = 0;
    uint8_t bestLow = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_HAND_RANK;
        return std::tuple{Atf::field("strHi", &M::strHi),
                          Atf::field("strLo", &M::strLo),
                          Atf::field("bestHigh", &M::bestHigh),
                          Atf::field("bestLow", &M::bestLow)};
    }
};

struct Protocol_MSG_TABLE_STATISTIC : Atf::ThinMessage<Protocol_MSG_TABLE_STATISTIC>
{
    static constexpr uint32_t msgId = 27;
    static constexpr const char* msgName = "MSG_TABLE_STATISTIC";
    uint32_t statistic = 0;
    uint32_t earnedVPP = 0;
    uint32_t mileStoneAward = 0;
    uint64_t handId = 0;
    uint32_t vppThisHand = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_STATISTIC;
        return std::tuple{Atf::field("statistic", &M::statistic),
                          Atf::field("earnedVPP", &M::earnedVPP),
                          Atf::field("mileStoneAward", &M::mileStoneAward),
                          Atf::field("handId", &M::handId),
                          Atf::field("vppThisHand", &M::vppThisHand)};
    }
};

struct Protocol_MSG_TABLE_ADDCHIPS : Atf::ThinMessage<Protocol_MSG_TABLE_ADDCHIPS>
{
    static constexpr uint32_t msgId = 25;
    static constexpr const char* msgName = "MSG_TABLE_ADDCHIPS";
    int32_t chips = 0;
    int32_t realMoneyChips = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ADDCHIPS;
        return std::tuple{Atf::field("chips", &M::chips).range(0,2000000000),
                          Atf::field("realMoneyChips", &M::realMoneyChips).range(0,2000000000).endMark()};
    }
};

struct Protocol_MSG_TABLE_ADDCHIPS_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_ADDCHIPS_REPLY>
{
    static constexpr uint32_t msgId = 26;
    static constexpr const char* msgName = "MSG_TABLE_ADDCHIPS_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    CommMsgBody clientMsg_txtEx;
    uint32_t chipsReserve_It = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ADDCHIPS_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx),
                          Atf::field("chipsReserve_It", &M::chipsReserve_It)};
    }
};

struct Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>
{
    static constexpr uint32_t msgId = 50;
    static constexpr const char* msgName = "MSG_TABLE_ADDCHIPS_AUTO_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint32_t chipsAdded = 0;
    CommMsgBody clientMsg_txtEx;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("chipsAdded", &M::chipsAdded),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx)};
    }
};

// The client sends it with an empty body: numRebuys then stays 1.
struct Protocol_MSG_TABLE_REBUYCHIPS : Atf::ThinMessage<Protocol_MSG_TABLE_REBUYCHIPS>
{
    static constexpr uint32_t msgId = 37;
    static constexpr const char* msgName = "MSG_TABLE_REBUYCHIPS";
    int16_t numRebuys = 1;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_REBUYCHIPS;
        return std::tuple{Atf::field("numRebuys", &M::numRebuys).range(0,10).endMark()};
    }
};

struct Protocol_MSG_TABLE_REBUYCHIPS_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_REBUYCHIPS_REPLY>, ChipsPurchaseReply
{
    static constexpr uint32_t msgId = 38;
    static constexpr const char* msgName = "MSG_TABLE_REBUYCHIPS_REPLY";

    static constexpr auto atfFields() { return chipsPurchaseFields(); }
};

struct Protocol_MSG_TABLE_ADDONCHIPS : Atf::ThinMessage<Protocol_MSG_TABLE_ADDONCHIPS>
{
    static constexpr uint32_t msgId = 39;
    static constexpr const char* msgName = "MSG_TABLE_ADDONCHIPS";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_ADDONCHIPS_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_ADDONCHIPS_REPLY>, ChipsPurchaseReply
{
    static constexpr uint32_t msgId = 40;
    static constexpr const char* msgName = "MSG_TABLE_ADDONCHIPS_REPLY";

    static constexpr auto atfFields() { return chipsPurchaseFields(); }
};

struct Protocol_MSG_TABLE_CHAT2 : Atf::ThinMessage<Protocol_MSG_TABLE_CHAT2>
{
    static constexpr uint32_t msgId = 52;
    static constexpr const char* msgName = "MSG_TABLE_CHAT2";
    WipedPString chat;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_CHAT2;
        return std::tuple{Atf::field("chat", &M::chat).max(1000)};
    }
};

struct Protocol_MSG_TABLE_CHAT2_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_CHAT2_REPLY>
{
    static constexpr uint32_t msgId = 53;
    static constexpr const char* msgName = "MSG_TABLE_CHAT2_REPLY";
    uint16_t errcode = 0;
    CommMsgBody errMsgBody;
    WipedPString chatmsg;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_CHAT2_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errMsgBody", &M::errMsgBody),
                          Atf::field("chatmsg", &M::chatmsg)};
    }
};

// An empty body is valid; one with flags holds all three fields.
struct Protocol_MSG_TABLE_SITIN : Atf::ThinMessage<Protocol_MSG_TABLE_SITIN>
{
    static constexpr uint32_t msgId = 13;
    static constexpr const char* msgName = "MSG_TABLE_SITIN";
    uint32_t flags = 0;
    uint64_t flagsEx = 0;
    bool isPlayMoney = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITIN;
        return std::tuple{Atf::field("flags", &M::flags).endMark(),
                          Atf::field("flagsEx", &M::flagsEx),
                          Atf::field("isPlayMoney", &M::isPlayMoney)};
    }
};

struct Protocol_MSG_TABLE_SITIN_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_SITIN_REPLY>
{
    static constexpr uint32_t msgId = 14;
    static constexpr const char* msgName = "MSG_TABLE_SITIN_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint8_t sittingStatus = 0;
    uint32_t waitingStatus = 0;
    CommMsgBody clientMsg_txtEx;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITIN_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("sittingStatus", &M::sittingStatus),
                          Atf::field("waitingStatus", &M::waitingStatus),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx)};
    }
};

// An empty body is valid; one with userFlags holds all three fields.
struct Protocol_MSG_TABLE_SITOUT : Atf::ThinMessage<Protocol_MSG_TABLE_SITOUT>
{
    static constexpr uint32_t msgId = 15;
    static constexpr const char* msgName = "MSG_TABLE_SITOUT";
    uint32_t userFlags = 0;
    uint64_t userFlagsEx = 0;
    bool isPlayMoney = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITOUT;
        return std::tuple{Atf::field("userFlags", &M::userFlags).endMark(),
                          Atf::field("userFlagsEx", &M::userFlagsEx),
                          Atf::field("isPlayMoney", &M::isPlayMoney)};
    }
};

struct Protocol_MSG_TABLE_SITOUT_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_SITOUT_REPLY>
{
    static constexpr uint32_t msgId = 16;
    static constexpr const char* msgName = "MSG_TABLE_SITOUT_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint8_t sittingStatus = 0;
    uint16_t campingCountingDownSec = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITOUT_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("sittingStatus", &M::sittingStatus),
                          Atf::field("campingCountingDownSec", &M::campingCountingDownSec).endMark()};
    }
};

struct Protocol_MSG_TABLE_SITOUT_NEXTHAND : Atf::ThinMessage<Protocol_MSG_TABLE_SITOUT_NEXTHAND>
{
    static constexpr uint32_t msgId = 68;
    static constexpr const char* msgName = "MSG_TABLE_SITOUT_NEXTHAND";
    uint8_t checked = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITOUT_NEXTHAND;
        return std::tuple{Atf::field("checked", &M::checked)};
    }
};

struct Protocol_MSG_TABLE_SITTING_STATUS : Atf::ThinMessage<Protocol_MSG_TABLE_SITTING_STATUS>
{
    static constexpr uint32_t msgId = 34;
    static constexpr const char* msgName = "MSG_TABLE_SITTING_STATUS";
    uint8_t sittingStatus = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SITTING_STATUS;
        return std::tuple{Atf::field("sittingStatus", &M::sittingStatus)};
    }
};

struct Protocol_MSG_TABLE_START_CAMPING_PREVENTION : Atf::ThinMessage<Protocol_MSG_TABLE_START_CAMPING_PREVENTION>
{
    static constexpr uint32_t msgId = 75;
    static constexpr const char* msgName = "MSG_TABLE_START_CAMPING_PREVENTION";
    uint16_t campingTimeOut = 0;
    uint8_t sittingStatus = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_START_CAMPING_PREVENTION;
        return std::tuple{Atf::field("campingTimeOut", &M::campingTimeOut),
                          Atf::field("sittingStatus", &M::sittingStatus)};
    }
};

struct Protocol_MSG_TABLE_PLAYNOW : Atf::ThinMessage<Protocol_MSG_TABLE_PLAYNOW>
{
    static constexpr uint32_t msgId = 70;
    static constexpr const char* msgName = "MSG_TABLE_PLAYNOW";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_CHIPSAVAIL : Atf::ThinMessage<Protocol_MSG_TABLE_CHIPSAVAIL>
{
    static constexpr uint32_t msgId = 29;
    static constexpr const char* msgName = "MSG_TABLE_CHIPSAVAIL";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_CHIPSAVAIL_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>
{
    static constexpr uint32_t msgId = 30;
    static constexpr const char* msgName = "MSG_TABLE_CHIPSAVAIL_REPLY";
    uint8_t errcode = 0;
    WipedPString errstr;
    uint32_t chips = 0;
    uint32_t minLimit = 0;
    uint32_t maxLimit = 0;
    uint32_t quantum = 0;
    uint8_t playAddedMask = 0;
    uint32_t playAddedAmount = 0;
    uint32_t chipsHandStart = 0;
    CommMsgBody clientMsg_txtEx;
    CommMsgBody currencyContext;
    uint32_t ratHoleSeconds = 0;
    uint32_t maxRebuyChips_It = 0;
    uint32_t totalRebuys_It = 0;
    uint64_t pmChips = 0;
    uint32_t userRollId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_CHIPSAVAIL_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("chips", &M::chips),
                          Atf::field("minLimit", &M::minLimit),
                          Atf::field("maxLimit", &M::maxLimit),
                          Atf::field("quantum", &M::quantum),
                          Atf::field("playAddedMask", &M::playAddedMask),
                          Atf::field("playAddedAmount", &M::playAddedAmount),
                          Atf::field("chipsHandStart", &M::chipsHandStart),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx),
                          Atf::field("currencyContext", &M::currencyContext),
                          Atf::field("ratHoleSeconds", &M::ratHoleSeconds),
                          Atf::field("maxRebuyChips_It", &M::maxRebuyChips_It),
                          Atf::field("totalRebuys_It", &M::totalRebuys_It),
                          Atf::field("pmChips", &M::pmChips),
                          Atf::field("userRollId", &M::userRollId)};
    }
};

struct Protocol_MSG_TABLE_SET_AUTO_REBUY : Atf::ThinMessage<Protocol_MSG_TABLE_SET_AUTO_REBUY>
{
    static constexpr uint32_t msgId = 55;
    static constexpr const char* msgName = "MSG_TABLE_SET_AUTO_REBUY";
    int8_t autoRebuyOpt = 0;
    uint16_t bigBets = 0;
    uint16_t underBigBets = 0;
    uint16_t underPercents = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SET_AUTO_REBUY;
        return std::tuple{Atf::field("autoRebuyOpt", &M::autoRebuyOpt).range(0,100),
                          Atf::field("bigBets", &M::bigBets).max(1000),
                          Atf::field("underBigBets", &M::underBigBets).max(1000),
                          Atf::field("underPercents", &M::underPercents).max(100)};
    }
};

struct Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>
{
    static constexpr uint32_t msgId = 56;
    static constexpr const char* msgName = "MSG_TABLE_SET_AUTO_REBUY_REPLY";
    uint8_t errcode = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode)};
    }
};

struct Protocol_MSG_TABLE_NSTACK_RELOAD : Atf::ThinMessage<Protocol_MSG_TABLE_NSTACK_RELOAD>
{
    static constexpr uint32_t msgId = 4119;
    static constexpr const char* msgName = "MSG_TABLE_NSTACK_RELOAD";
    uint32_t reqStacks = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_NSTACK_RELOAD;
        return std::tuple{Atf::field("reqStacks", &M::reqStacks).max(16)};
    }
};

// An error with its text, or the stacks left unused.
struct Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>
{
    static constexpr uint32_t msgId = 4120;
    static constexpr const char* msgName = "MSG_TABLE_NSTACK_RELOAD_REPLY";
    uint8_t errcode = 0;
    WipedPString errDesc;
    CommMsgBody errMsgBody;
    int32_t unusedStacks = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errDesc", &M::errDesc).when(&M::errcode,Atf::nonZero),
                          Atf::field("errMsgBody", &M::errMsgBody).when(&M::errcode,Atf::nonZero),
                          Atf::field("unusedStacks", &M::unusedStacks).when(&M::errcode,Atf::equalTo(0))};
    }
};

struct Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS : Atf::ThinMessage<Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>
{
    static constexpr uint32_t msgId = 4121;
    static constexpr const char* msgName = "MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS";
    int32_t unusedStacks = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS;
        return std::tuple{Atf::field("unusedStacks", &M::unusedStacks)};
    }
};

struct Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY : Atf::ThinMessage<Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>
{
    static constexpr uint32_t msgId = 4122;
    static constexpr const char* msgName = "MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY";
    uint32_t stcksReloaded = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY;
        return std::tuple{Atf::field("stcksReloaded", &M::stcksReloaded)};
    }
};

struct Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN : Atf::ThinMessage<Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>
{
    static constexpr uint32_t msgId = 57;
    static constexpr const char* msgName = "MSG_TABLE_SET_SHOW_WHEN_ALLIN";
    bool notAllInShowAllowed = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN;
        return std::tuple{Atf::field("notAllInShowAllowed", &M::notAllInShowAllowed)};
    }
};

struct Protocol_MSG_TABLE_SET_DEAL : Atf::ThinMessage<Protocol_MSG_TABLE_SET_DEAL>
{
    static constexpr uint32_t msgId = 65;
    static constexpr const char* msgName = "MSG_TABLE_SET_DEAL";
    bool setOptions = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SET_DEAL;
        return std::tuple{Atf::field("setOptions", &M::setOptions)};
    }
};

struct Protocol_MSG_TABLE_GET_DEAL : Atf::ThinMessage<Protocol_MSG_TABLE_GET_DEAL>
{
    static constexpr uint32_t msgId = 78;
    static constexpr const char* msgName = "MSG_TABLE_GET_DEAL";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_GET_DEAL_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_GET_DEAL_REPLY>
{
    static constexpr uint32_t msgId = 79;
    static constexpr const char* msgName = "MSG_TABLE_GET_DEAL_REPLY";
    bool dealOptionSet = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_GET_DEAL_REPLY;
        return std::tuple{Atf::field("dealOptionSet", &M::dealOptionSet)};
    }
};

struct Protocol_MSG_TABLE_SET_RUN_IT_TWICE : Atf::ThinMessage<Protocol_MSG_TABLE_SET_RUN_IT_TWICE>
{
    static constexpr uint32_t msgId = 73;
    static constexpr const char* msgName = "MSG_TABLE_SET_RUN_IT_TWICE";
    bool runItTwice = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SET_RUN_IT_TWICE;
        return std::tuple{Atf::field("runItTwice", &M::runItTwice)};
    }
};

struct Protocol_MSG_TABLE_REQUESTACTION_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_REQUESTACTION_REPLY>
{
    static constexpr uint32_t msgId = 36;
    static constexpr const char* msgName = "MSG_TABLE_REQUESTACTION_REPLY";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

// The player's action; actionId and flags travel only with an actionId.
struct Protocol_MSG_TABLE_ACTION : Atf::ThinMessage<Protocol_MSG_TABLE_ACTION>
{
    static constexpr uint32_t msgId = 8;
    static constexpr const char* msgName = "MSG_TABLE_ACTION";
    char action = '0';
    uint32_t amount = 0;
    uint32_t actionId = 0;
    uint8_t flags = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ACTION;
        return std::tuple{Atf::field("action", &M::action).range(' ', 'z'),
                          Atf::field("amount", &M::amount).max(2000000000),
                          Atf::field("actionId", &M::actionId).endMark(),
                          Atf::field("flags", &M::flags).endMark()};
    }

    void composeMsg(CommMsgBody& body) const;
};

// Without its last byte the action counts as timed out.
struct Protocol_MSG_TABLE_CANCELACTION : Atf::ThinMessage<Protocol_MSG_TABLE_CANCELACTION>
{
    static constexpr uint32_t msgId = 10;
    static constexpr const char* msgName = "MSG_TABLE_CANCELACTION";
    uint8_t errcode = 0;
    WipedPString errstr;
    bool isActionTimedOut = true;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_CANCELACTION;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("errstr", &M::errstr),
                          Atf::field("isActionTimedOut", &M::isActionTimedOut).endMark()};
    }
};

struct Protocol_MSG_TABLE_FAST_FOLD : Atf::ThinMessage<Protocol_MSG_TABLE_FAST_FOLD>
{
    static constexpr uint32_t msgId = 67;
    static constexpr const char* msgName = "MSG_TABLE_FAST_FOLD";
    uint64_t handId = 0;
    uint8_t flags = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_FAST_FOLD;
        return std::tuple{Atf::field("handId", &M::handId),
                          Atf::field("flags", &M::flags).endMark()};
    }
};

struct Protocol_MSG_TABLE_GOTO_NEXTHAND : Atf::ThinMessage<Protocol_MSG_TABLE_GOTO_NEXTHAND>
{
    static constexpr uint32_t msgId = 69;
    static constexpr const char* msgName = "MSG_TABLE_GOTO_NEXTHAND";
    uint64_t handId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_GOTO_NEXTHAND;
        return std::tuple{Atf::field("handId", &M::handId)};
    }
};

struct Protocol_MSG_TABLE_REFRESH : Atf::ThinMessage<Protocol_MSG_TABLE_REFRESH>
{
    static constexpr uint32_t msgId = 71;
    static constexpr const char* msgName = "MSG_TABLE_REFRESH";
    static constexpr auto atfFields()
    {
        return std::tuple{};
    }
};

struct Protocol_MSG_TABLE_ENTROPY : Atf::ThinMessage<Protocol_MSG_TABLE_ENTROPY>
{
    static constexpr uint32_t msgId = 28;
    static constexpr const char* msgName = "MSG_TABLE_ENTROPY";
    PBlock enthropy;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ENTROPY;
        return std::tuple{Atf::field("enthropy", &M::enthropy).max(8192)};
    }
};

struct Protocol_MSG_TABLE_RLOMAX_USER_DRAW : Atf::ThinMessage<Protocol_MSG_TABLE_RLOMAX_USER_DRAW>
{
    static constexpr uint32_t msgId = 4130;
    static constexpr const char* msgName = "MSG_TABLE_RLOMAX_USER_DRAW";
    int32_t action = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_RLOMAX_USER_DRAW;
        return std::tuple{Atf::field("action", &M::action)};
    }
};

struct Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE : Atf::ThinMessage<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>
{
    static constexpr uint32_t msgId = 80;
    static constexpr const char* msgName = "MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE";
    uint64_t handId = 0;
    std::vector<CardDictionaryEntry> myHoleCards;
    std::vector<CardDictionaryEntry> sensedCards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE;
        return std::tuple{Atf::field("handId", &M::handId),
                          Atf::field("myHoleCards", &M::myHoleCards).count<uint8_t>(),
                          Atf::field("sensedCards", &M::sensedCards).count<uint8_t>()};
    }
};

struct Protocol_MSG_TABLE_SIT_KICK : Atf::ThinMessage<Protocol_MSG_TABLE_SIT_KICK>
{
    static constexpr uint32_t msgId = 11;
    static constexpr const char* msgName = "MSG_TABLE_SIT_KICK";
    WipedPString kickstr;
    KickClientMsg clientMsgTxtEx;
    CommMsgBody totalBetInfo;
    bool forceCloseTable = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT_KICK;
        return std::tuple{Atf::field("kickstr", &M::kickstr),
                          Atf::field("clientMsgTxtEx", &M::clientMsgTxtEx),
                          Atf::field("totalBetInfo", &M::totalBetInfo),
                          Atf::field("forceCloseTable", &M::forceCloseTable)};
    }
};

struct Protocol_MSG_TABLE_SIT2_KICK : Atf::ThinMessage<Protocol_MSG_TABLE_SIT2_KICK>
{
    static constexpr uint32_t msgId = 31;
    static constexpr const char* msgName = "MSG_TABLE_SIT2_KICK";
    WipedPString kickstr;
    CommMsgBody clientMsg_txtEx;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SIT2_KICK;
        return std::tuple{Atf::field("kickstr", &M::kickstr),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx)};
    }
};

struct Protocol_MSG_TABLE_MTT_CHANGETABLE : Atf::ThinMessage<Protocol_MSG_TABLE_MTT_CHANGETABLE>
{
    static constexpr uint32_t msgId = 24;
    static constexpr const char* msgName = "MSG_TABLE_MTT_CHANGETABLE";
    uint8_t errcode = 0;
    WipedPString msg;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_MTT_CHANGETABLE;
        return std::tuple{Atf::field("errcode", &M::errcode),
                          Atf::field("msg", &M::msg)};
    }
};

struct Protocol_MSG_TABLE_ADMIN_INFO : Atf::ThinMessage<Protocol_MSG_TABLE_ADMIN_INFO>
{
    static constexpr uint32_t msgId = 32;
    static constexpr const char* msgName = "MSG_TABLE_ADMIN_INFO";
    WipedPString errstr;
    CommMsgBody clientMsg_txtEx;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_ADMIN_INFO;
        return std::tuple{Atf::field("errstr", &M::errstr),
                          Atf::field("clientMsg_txtEx", &M::clientMsg_txtEx)};
    }
};

struct Protocol_MSG_TABLE_VEZOV_MTT_KICK : Atf::ThinMessage<Protocol_MSG_TABLE_VEZOV_MTT_KICK>
{
    static constexpr uint32_t msgId = 74;
    static constexpr const char* msgName = "MSG_TABLE_VEZOV_MTT_KICK";
    bool sittingIn = false;
    uint16_t rebuyLeft = 0;
    uint32_t rebuyTimeout = 0;
    uint8_t limboAction = 0;
    uint16_t actionAmount = 0;
    uint32_t actionTimeout = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_VEZOV_MTT_KICK;
        return std::tuple{Atf::field("sittingIn", &M::sittingIn),
                          Atf::field("rebuyLeft", &M::rebuyLeft),
                          Atf::field("rebuyTimeout", &M::rebuyTimeout),
                          Atf::field("limboAction", &M::limboAction),
                          Atf::field("actionAmount", &M::actionAmount),
                          Atf::field("actionTimeout", &M::actionTimeout)};
    }
};

struct Protocol_MSG_TABLE_VEZOV_KICK : Atf::ThinMessage<Protocol_MSG_TABLE_VEZOV_KICK>
{
    static constexpr uint32_t msgId = 66;
    static constexpr const char* msgName = "MSG_TABLE_VEZOV_KICK";
    uint64_t handId = 0;
    uint32_t statistcs = 0;
    uint32_t chips = 0;
    uint32_t kickUserFlags = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_VEZOV_KICK;
        return std::tuple{Atf::field("handId", &M::handId),
                          Atf::field("statistcs", &M::statistcs),
                          Atf::field("chips", &M::chips),
                          Atf::field("kickUserFlags", &M::kickUserFlags)};
    }
};

struct Protocol_MSG_TABLE_BOUNTY_GREETINGS : Atf::ThinMessage<Protocol_MSG_TABLE_BOUNTY_GREETINGS>
{
    static constexpr uint32_t msgId = 64;
    static constexpr const char* msgName = "MSG_TABLE_BOUNTY_GREETINGS";
    std::vector<BountyGreeting> vec;
    uint32_t verrinSngBounty = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_BOUNTY_GREETINGS;
        return std::tuple{Atf::field("vec", &M::vec).zeroTerminated(),
                          Atf::field("verrinSngBounty", &M::verrinSngBounty)};
    }
};

struct Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST : Atf::ThinMessage<Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>
{
    static constexpr uint32_t msgId = 4123;
    static constexpr const char* msgName = "MSG_TABLE_USER_SPECIFIC_BROADCAST";
    std::vector<UserSpecificNotif> notifs;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST;
        return std::tuple{Atf::field("notifs", &M::notifs)};
    }
};

struct Protocol_MSG_TABLE_USER_CHAT_WARN : Atf::ThinMessage<Protocol_MSG_TABLE_USER_CHAT_WARN>
{
    static constexpr uint32_t msgId = 76;
    static constexpr const char* msgName = "MSG_TABLE_USER_CHAT_WARN";
    uint16_t warnMsgId = 0;
    WipedPString chat;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_USER_CHAT_WARN;
        return std::tuple{Atf::field("warnMsgId", &M::warnMsgId),
                          Atf::field("chat", &M::chat)};
    }
};

struct Protocol_MSG_TABLE_USER_CHAT_BAN : Atf::ThinMessage<Protocol_MSG_TABLE_USER_CHAT_BAN>
{
    static constexpr uint32_t msgId = 77;
    static constexpr const char* msgName = "MSG_TABLE_USER_CHAT_BAN";
    uint16_t banMsgId = 0;
    int32_t banTimeMins = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_USER_CHAT_BAN;
        return std::tuple{Atf::field("banMsgId", &M::banMsgId),
                          Atf::field("banTimeMins", &M::banTimeMins)};
    }
};
}

extern template struct Atf::ThinStruct<TableClientProtocols::CardPosition>;
extern template struct Atf::ThinStruct<TableClientProtocols::PlayerCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::BetOption>;
extern template struct Atf::ThinStruct<TableClientProtocols::ActionOption>;
extern template struct Atf::ThinStruct<TableClientProtocols::PlayerCardInfo>;
extern template struct Atf::ThinStruct<TableClientProtocols::SeatAmount>;
extern template struct Atf::ThinStruct<TableClientProtocols::BountyGreeting>;
extern template struct Atf::ThinStruct<TableClientProtocols::PositionedCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::PlayerOrBoardCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::NestedBoardCard, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::TotalBetInfo, Atf::NestedBodyWithDefault>;
extern template struct Atf::ThinStruct<TableClientProtocols::CardDictionaryEntry, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::TournKickExtras>;
extern template struct Atf::ThinStruct<TableClientProtocols::KickClientMsg, Atf::NestedBodyWithDefault>;
extern template struct Atf::ThinStruct<TableClientProtocols::UserSpecificNotif>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGIN>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGIN_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGOUT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_LOGOUT_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT1>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT1_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FORCE_SITOUT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_TIMEBANK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_WARNING_BELL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REQUESTACTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADVANCED_BET>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYERCARDS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYERCARDS_DRAWSETS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FOLDCARDS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_HAND_RANK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_STATISTIC>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDCHIPS_AUTO_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REBUYCHIPS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REBUYCHIPS_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDONCHIPS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADDONCHIPS_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHAT2>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHAT2_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITIN>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITIN_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITOUT_NEXTHAND>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SITTING_STATUS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_START_CAMPING_PREVENTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYNOW>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHIPSAVAIL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CHIPSAVAIL_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_AUTO_REBUY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_AUTO_REBUY_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_NSTACK_RELOAD>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_NSTACK_RELOAD_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_AUTO_RELOAD_STACKS_NOTIFY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_SHOW_WHEN_ALLIN>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_DEAL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GET_DEAL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GET_DEAL_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SET_RUN_IT_TWICE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REQUESTACTION_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ACTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_CANCELACTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_FAST_FOLD>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_GOTO_NEXTHAND>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_REFRESH>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ENTROPY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_RLOMAX_USER_DRAW>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT_KICK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SIT2_KICK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_MTT_CHANGETABLE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_ADMIN_INFO>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_VEZOV_MTT_KICK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_VEZOV_KICK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_BOUNTY_GREETINGS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_SPECIFIC_BROADCAST>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_CHAT_WARN>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_CHAT_BAN>;

#endif
