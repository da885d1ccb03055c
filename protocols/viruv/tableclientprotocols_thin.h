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
constexpr Atf::Field<T, M, UntracedTextForms> untracedField(const char* name, M T::*member, int line = __builtin_LINE())
{
    return {name, member, tableProtocolSource, line};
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
        return std::tuple{tableField("boardNumber", &M::boardNumber), tableField("cardNumber", &M::cardNumber)};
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
        return std::tuple{tableField("suit", &M::suit), tableField("rank", &M::rank), tableField("shown", &M::shown)};
    }
};

struct BetOption : Atf::ThinStruct<BetOption>
{
    char act = '0';
    uint32_t amount = 0;

    static constexpr auto atfFields()
    {
        using M = BetOption;
        return std::tuple{tableField("act", &M::act), tableField("amount", &M::amount)};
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
        return std::tuple{tableField("action", &M::action), tableField("amountMin", &M::amountMin),
                          tableField("amountMax", &M::amountMax), tableField("amountStep", &M::amountStep),
                          tableField("chipQuantum", &M::chipQuantum)};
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
        return std::tuple{tableField("seat", &M::seat), tableField("numOfCards", &M::numOfCards)};
    }
};

struct SeatAmount : Atf::ThinStruct<SeatAmount>
{
    int8_t seat = -1;
    uint32_t amount = 0;

    static constexpr auto atfFields()
    {
        using M = SeatAmount;
        return std::tuple{tableField("seat", &M::seat), tableField("amount", &M::amount)};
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
        return std::tuple{tableField("amount", &M::amount), tableField("bountyLoser", &M::bountyLoser)};
    }
};

struct PositionedCard : Atf::ThinStruct<PositionedCard>
{
    uint8_t pos = 0;
    Card card;

    static constexpr auto atfFields()
    {
        using M = PositionedCard;
        return std::tuple{tableField("pos", &M::pos), tableField("card", &M::card)};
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
        return std::tuple{tableField("playerOrboard", &M::playerOrboard), tableField("pos", &M::pos),
                          tableField("card", &M::card)};
    }
};

// Always one nested body.
struct NestedBoardCard : Atf::ThinStruct<NestedBoardCard, Atf::NestedBody>
{
    PlayerOrBoardCard c;

    static constexpr auto atfFields()
    {
        using M = NestedBoardCard;
        return std::tuple{tableField("c", &M::c)};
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
        return std::tuple{tableField("sumOfBets", &M::sumOfBets), tableField("netWon", &M::netWon)};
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
        return std::tuple{tableField("index", &M::index), tableField("card", &M::card)};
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
        return std::tuple{tableField("socialToken", &M::socialToken),
                          tableField("nextRecurringTournId", &M::nextRecurringTournId),
                          tableField("nextSchedTourn", &M::nextSchedTourn).when(&M::nextRecurringTournId, Atf::nonZero),
                          tableField("headBounty", &M::headBounty)};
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
        return std::tuple{tableField("msgId", &M::msgId),
                          tableField("placeI", &M::placeI).when(&M::msgId, withPlace),
                          tableField("str_popup", &M::str_popup).when(&M::msgId, withPopup),
                          tableField("tpkes", &M::tpkes).when(&M::msgId, withExtras),
                          tableField("socialToken", &M::socialToken).when(&M::msgId, Atf::equalTo(placePopupAndToken)),
                          tableField("tournId", &M::tournId).when(&M::msgId, isNextFlight),
                          tableField("nextFlightTargetServer", &M::nextFlightTargetServer)
                              .when(&M::msgId, isNextFlight),
                          tableField("nextFlightTournName", &M::nextFlightTournName).when(&M::msgId, isNextFlight),
                          tableField("str_popup", &M::str_popup),
                          tableField("msgServiceBitMask", &M::msgServiceBitMask),
                          tableField("award", &M::award)};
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
        return std::tuple{tableField("str", &M::str), tableField("msgSeqId", &M::msgSeqId)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr).when(&M::errcode, failed),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx).when(&M::errcode, failed),
                          tableField("chips", &M::chips).when(&M::errcode, done),
                          tableField("money", &M::money).when(&M::errcode, done),
                          tableField("pChips", &M::pChips).when(&M::errcode, done),
                          tableField("fppTaken", &M::fppTaken).when(&M::errcode, done),
                          tableField("tChips", &M::tChips).when(&M::errcode, done),
                          tableField("wChips", &M::wChips).when(&M::errcode, done),
                          tableField("infoType", &M::infoType).when(&M::errcode, done),
                          tableField("info", &M::info).when(&M::errcode, done),
                          tableField("pChips64", &M::pChips64).when(&M::errcode, done),
                          tableField("rebuysDone", &M::rebuysDone).when(&M::errcode, done),
                          tableField("addonsDone", &M::addonsDone).when(&M::errcode, done),
                          tableField("rebuysLeft", &M::rebuysLeft).when(&M::errcode, done),
                          tableField("finalFlightTournId", &M::finalFlightTournId).when(&M::errcode, done),
                          tableField("moneyAfter", &M::moneyAfter).when(&M::errcode, done),
                          tableField("realMoney", &M::realMoney).when(&M::errcode, done),
                          tableField("realTChips", &M::realTChips).when(&M::errcode, done),
                          tableField("tChipsAfter", &M::tChipsAfter).when(&M::errcode, done)};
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
        return std::tuple{tableField("user", &M::user).max(20),
                          tableField("clientSiteId", &M::clientSiteId).max(16777216),
                          tableField("notShowWhenAllIn", &M::notShowWhenAllIn),
                          tableField("sitOutNextHand", &M::sitOutNextHand).endMark(),
                          tableField("useAllInitStacks", &M::useAllInitStacks).endMark()};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("seat", &M::seat),
                          tableField("sittingStatus", &M::sittingStatus),
                          tableField("clientIP", &M::clientIP),
                          tableField("waitingStatus", &M::waitingStatus),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx),
                          tableField("autoRebuyOptions", &M::autoRebuyOptions),
                          tableField("autoRebuyBigBets", &M::autoRebuyBigBets),
                          tableField("autoRebuyFallUnderBigBets", &M::autoRebuyFallUnderBigBets),
                          tableField("autoRebuyFallUnderPercents", &M::autoRebuyFallUnderPercents),
                          tableField("playerRITFavored", &M::playerRITFavored),
                          tableField("campingPreventionEnabled", &M::campingPreventionEnabled),
                          tableField("isTableDealingHands", &M::isTableDealingHands),
                          tableField("campingCountingDownSec", &M::campingCountingDownSec)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("totalBetInfo", &M::totalBetInfo)};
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
        return std::tuple{tableField("seat", &M::seat),
                          tableField("verifyKey", &M::verifyKey)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errUser", &M::errUser),
                          tableField("chips", &M::chips),
                          tableField("minLimit", &M::minLimit),
                          tableField("maxLimit", &M::maxLimit),
                          tableField("chipQuantum", &M::chipQuantum),
                          tableField("playAddedMask", &M::playAddedMask),
                          tableField("playAddedAmount", &M::playAddedAmount),
                          tableField("seat", &M::seat),
                          tableField("clientServiceFlag", &M::clientServiceFlag),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx),
                          tableField("currencyContextCli", &M::currencyContextCli),
                          tableField("defaultBuyIn", &M::defaultBuyIn),
                          tableField("ratHoleInSec", &M::ratHoleInSec),
                          tableField("pmChips", &M::pmChips),
                          tableField("userRollId", &M::userRollId)};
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
        return std::tuple{tableField("chips", &M::chips).min(0),
                          untracedField("pwd", &M::pwd).max(100),
                          tableField("autoRebuyOpt", &M::autoRebuyOpt).range(0, 100),
                          tableField("autoRebuyBigBets", &M::autoRebuyBigBets).max(1000),
                          tableField("autoRebuyFallUnderBigBets", &M::autoRebuyFallUnderBigBets).max(1000),
                          tableField("autoRebuyFallUnderPercents", &M::autoRebuyFallUnderPercents).max(100),
                          tableField("notShowWhenAllIn", &M::notShowWhenAllIn),
                          tableField("realMoneyChips", &M::realMoneyChips).max(2000000000),
                          tableField("runItTwice", &M::runItTwice).endMark()};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("sittingStatus", &M::sittingStatus),
                          tableField("waitingStatus", &M::waitingStatus),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx),
                          tableField("numOfSeats", &M::numOfSeats),
                          tableField("chipsAfter", &M::chipsAfter)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("sittingStatus", &M::sittingStatus),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx)};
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
        return std::tuple{tableField("timeBank", &M::timeBank).max(1800),
                          tableField("hasChipsPosted", &M::hasChipsPosted).endMark()};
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
        return std::tuple{tableField("delaySec", &M::delaySec)};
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
        return std::tuple{tableField("actionOpts", &M::actionOpts).zeroTerminated(),
                          tableField("actionReqSeq", &M::actionReqSeq),
                          tableField("timeoutSec", &M::timeoutSec),
                          tableField("isNewGame", &M::isNewGame),
                          tableField("gameRound", &M::gameRound)};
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
        return std::tuple{tableField("betOptions", &M::betOptions).zeroTerminated()};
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
        return std::tuple{tableField("playerCards", &M::playerCards).zeroTerminated(),
                          tableField("specialServClient", &M::specialServClient),
                          tableField("handId", &M::handId)};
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
        return std::tuple{tableField("handId", &M::handId),
                          tableField("numSets", &M::numSets),
                          tableField("cardSetMsg", &M::cardSetMsg)};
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
        return std::tuple{tableField("msgCards", &M::msgCards).zeroTerminated()};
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
        return std::tuple{tableField("strHi", &M::strHi),
                          tableField("strLo", &M::strLo),
                          tableField("bestHigh", &M::bestHigh),
                          tableField("bestLow", &M::bestLow)};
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
        return std::tuple{tableField("statistic", &M::statistic),
                          tableField("earnedVPP", &M::earnedVPP),
                          tableField("mileStoneAward", &M::mileStoneAward),
                          tableField("handId", &M::handId),
                          tableField("vppThisHand", &M::vppThisHand)};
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
        return std::tuple{tableField("chips", &M::chips).range(0,2000000000),
                          tableField("realMoneyChips", &M::realMoneyChips).range(0,2000000000).endMark()};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx),
                          tableField("chipsReserve_It", &M::chipsReserve_It)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("chipsAdded", &M::chipsAdded),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx)};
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
        return std::tuple{tableField("numRebuys", &M::numRebuys).range(0,10).endMark()};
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
        return std::tuple{tableField("chat", &M::chat).max(1000)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errMsgBody", &M::errMsgBody),
                          tableField("chatmsg", &M::chatmsg)};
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
        return std::tuple{tableField("flags", &M::flags).endMark(),
                          tableField("flagsEx", &M::flagsEx),
                          tableField("isPlayMoney", &M::isPlayMoney)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("sittingStatus", &M::sittingStatus),
                          tableField("waitingStatus", &M::waitingStatus),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx)};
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
        return std::tuple{tableField("userFlags", &M::userFlags).endMark(),
                          tableField("userFlagsEx", &M::userFlagsEx),
                          tableField("isPlayMoney", &M::isPlayMoney)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("sittingStatus", &M::sittingStatus),
                          tableField("campingCountingDownSec", &M::campingCountingDownSec).endMark()};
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
        return std::tuple{tableField("checked", &M::checked)};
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
        return std::tuple{tableField("sittingStatus", &M::sittingStatus)};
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
        return std::tuple{tableField("campingTimeOut", &M::campingTimeOut),
                          tableField("sittingStatus", &M::sittingStatus)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("chips", &M::chips),
                          tableField("minLimit", &M::minLimit),
                          tableField("maxLimit", &M::maxLimit),
                          tableField("quantum", &M::quantum),
                          tableField("playAddedMask", &M::playAddedMask),
                          tableField("playAddedAmount", &M::playAddedAmount),
                          tableField("chipsHandStart", &M::chipsHandStart),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx),
                          tableField("currencyContext", &M::currencyContext),
                          tableField("ratHoleSeconds", &M::ratHoleSeconds),
                          tableField("maxRebuyChips_It", &M::maxRebuyChips_It),
                          tableField("totalRebuys_It", &M::totalRebuys_It),
                          tableField("pmChips", &M::pmChips),
                          tableField("userRollId", &M::userRollId)};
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
        return std::tuple{tableField("autoRebuyOpt", &M::autoRebuyOpt).range(0,100),
                          tableField("bigBets", &M::bigBets).max(1000),
                          tableField("underBigBets", &M::underBigBets).max(1000),
                          tableField("underPercents", &M::underPercents).max(100)};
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
        return std::tuple{tableField("errcode", &M::errcode)};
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
        return std::tuple{tableField("reqStacks", &M::reqStacks).max(16)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errDesc", &M::errDesc).when(&M::errcode,Atf::nonZero),
                          tableField("errMsgBody", &M::errMsgBody).when(&M::errcode,Atf::nonZero),
                          tableField("unusedStacks", &M::unusedStacks).when(&M::errcode,Atf::equalTo(0))};
    }
};

struct Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS
    : Atf::ThinMessage<Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS>
{
    static constexpr uint32_t msgId = 4121;
    static constexpr const char* msgName = "MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS";
    int32_t unusedStacks = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_INVITE_CHOOSE_STARTING_STACKS;
        return std::tuple{tableField("unusedStacks", &M::unusedStacks)};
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
        return std::tuple{tableField("stcksReloaded", &M::stcksReloaded)};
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
        return std::tuple{tableField("notAllInShowAllowed", &M::notAllInShowAllowed)};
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
        return std::tuple{tableField("setOptions", &M::setOptions)};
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
        return std::tuple{tableField("dealOptionSet", &M::dealOptionSet)};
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
        return std::tuple{tableField("runItTwice", &M::runItTwice)};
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
        return std::tuple{tableField("action", &M::action).range(' ', 'z'),
                          tableField("amount", &M::amount).max(2000000000),
                          tableField("actionId", &M::actionId).endMark(),
                          tableField("flags", &M::flags).endMark()};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("errstr", &M::errstr),
                          tableField("isActionTimedOut", &M::isActionTimedOut).endMark()};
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
        return std::tuple{tableField("handId", &M::handId),
                          tableField("flags", &M::flags).endMark()};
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
        return std::tuple{tableField("handId", &M::handId)};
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
        return std::tuple{tableField("enthropy", &M::enthropy).max(8192)};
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
        return std::tuple{tableField("action", &M::action)};
    }
};

struct Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE
    : Atf::ThinMessage<Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE>
{
    static constexpr uint32_t msgId = 80;
    static constexpr const char* msgName = "MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE";
    uint64_t handId = 0;
    std::vector<CardDictionaryEntry> myHoleCards;
    std::vector<CardDictionaryEntry> sensedCards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_PLAYER_CARD_DICTIONARY_UPDATE;
        return std::tuple{tableField("handId", &M::handId),
                          tableField("myHoleCards", &M::myHoleCards).count<uint8_t>(),
                          tableField("sensedCards", &M::sensedCards).count<uint8_t>()};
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
        return std::tuple{tableField("kickstr", &M::kickstr),
                          tableField("clientMsgTxtEx", &M::clientMsgTxtEx),
                          tableField("totalBetInfo", &M::totalBetInfo),
                          tableField("forceCloseTable", &M::forceCloseTable)};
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
        return std::tuple{tableField("kickstr", &M::kickstr),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx)};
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
        return std::tuple{tableField("errcode", &M::errcode),
                          tableField("msg", &M::msg)};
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
        return std::tuple{tableField("errstr", &M::errstr),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx)};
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
        return std::tuple{tableField("sittingIn", &M::sittingIn),
                          tableField("rebuyLeft", &M::rebuyLeft),
                          tableField("rebuyTimeout", &M::rebuyTimeout),
                          tableField("limboAction", &M::limboAction),
                          tableField("actionAmount", &M::actionAmount),
                          tableField("actionTimeout", &M::actionTimeout)};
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
        return std::tuple{tableField("handId", &M::handId),
                          tableField("statistcs", &M::statistcs),
                          tableField("chips", &M::chips),
                          tableField("kickUserFlags", &M::kickUserFlags)};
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
        return std::tuple{tableField("vec", &M::vec).zeroTerminated(),
                          tableField("verrinSngBounty", &M::verrinSngBounty)};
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
        return std::tuple{tableField("notifs", &M::notifs)};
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
        return std::tuple{tableField("warnMsgId", &M::warnMsgId),
                          tableField("chat", &M::chat)};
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
        return std::tuple{tableField("banMsgId", &M::banMsgId),
                          tableField("banTimeMins", &M::banTimeMins)};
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

// The power-card messages, hand events, published table state and the dispatcher, under this one header.
#include "protocols/viruv/tableclientprotocols_thin_power.h"
#include "protocols/viruv/tableclientprotocols_thin_subscr.h"
#include "protocols/viruv/tableclientprotocols_thin_publ.h"
#include "protocols/viruv/tableclientprotocols_thin_dispatch.h"

#endif
