#ifndef protocols_viruv_tableclientprotocols_thin_publ_h_included
#define protocols_viruv_tableclientprotocols_thin_publ_h_included

#include <cstdint>
#include <vector>

#include "protocols/atfgenerated/brandimgs_thin.h"
#include "protocols/viruv/tableclientprotocols_thin.h"

// The published state of a table ("tableData64"): each leaf body holds one of these structures,
// its fields directly in the body. The power-card part of the tree follows the plain one.
namespace TableClientProtocols
{
// The version of this published layout; a table whose published version differs is left.
inline constexpr const char* tableDataProtocolVersion = "v0.1.32";

// An empty nested body while fppFactors is empty.
struct HappyHourInfoPublMsg : Atf::ThinStruct<HappyHourInfoPublMsg, Atf::NestedBodyWithDefault>
{
    std::vector<FppFactor> fppFactors;

    static constexpr auto atfFields()
    {
        using M = HappyHourInfoPublMsg;
        return std::tuple{tableField("fppFactors", &M::fppFactors).count<uint16_t>()};
    }
};

// Leaf [1]: the table's description.
struct PublTableInfo : Atf::ThinStruct<PublTableInfo>
{
    WipedPString serverVersion;
    WipedPString protocolVersion{tableDataProtocolVersion};
    uint32_t tableId32Obsolete = 0;
    uint8_t handType = 0;
    uint8_t potStruct = 0;
    uint8_t tournamentType = 0;
    uint8_t isHiLo = 0;
    uint8_t isPlayMoney = 0;
    uint8_t isOneToOne = 0;
    uint8_t numOfSeats = 0;
    WipedPString tableName;
    WipedPString nameSuffix;
    uint8_t multiGameType = 0;
    WipedPString multiGameTypeDesc;
    int32_t stakeSmall = 0;
    int32_t stakeBig = 0;
    uint16_t chatLang = 0;
    int32_t minChipsLimit = 0;
    int32_t maxBuyIn = 0;
    WipedPString currency;
    int32_t cap = 0;
    WipedPString itSessionId;
    uint32_t clubId = 0;
    uint8_t dealOptions = 0;
    bool isShowCity = false;
    WipedPString createdBy;
    WipedPString cancelledBy;
    WipedPString voiceObjectAddress;
    WipedPString voiceObjectUdpAddress;
    WipedPString voiceObjectName;
    uint32_t accessMask = 0;
    uint32_t scalePM = 0;
    HappyHourInfoPublMsg happyHourInfoPublMsg;
    uint32_t showObservFlags = 0;
    uint64_t tableId = 0;
    uint32_t noVppGainSites = 0;

    static constexpr auto atfFields()
    {
        using M = PublTableInfo;
        return std::tuple{tableField("serverVersion", &M::serverVersion),
                          tableField("protocolVersion", &M::protocolVersion),
                          tableField("tableId32Obsolete", &M::tableId32Obsolete),
                          tableField("handType", &M::handType),
                          tableField("potStruct", &M::potStruct),
                          tableField("tournamentType", &M::tournamentType),
                          tableField("isHiLo", &M::isHiLo),
                          tableField("isPlayMoney", &M::isPlayMoney),
                          tableField("isOneToOne", &M::isOneToOne),
                          tableField("numOfSeats", &M::numOfSeats),
                          tableField("tableName", &M::tableName),
                          tableField("nameSuffix", &M::nameSuffix),
                          tableField("multiGameType", &M::multiGameType),
                          tableField("multiGameTypeDesc", &M::multiGameTypeDesc),
                          tableField("stakeSmall", &M::stakeSmall),
                          tableField("stakeBig", &M::stakeBig),
                          tableField("chatLang", &M::chatLang),
                          tableField("minChipsLimit", &M::minChipsLimit),
                          tableField("maxBuyIn", &M::maxBuyIn),
                          tableField("currency", &M::currency),
                          tableField("cap", &M::cap),
                          tableField("itSessionId", &M::itSessionId),
                          tableField("clubId", &M::clubId),
                          tableField("dealOptions", &M::dealOptions),
                          tableField("isShowCity", &M::isShowCity),
                          tableField("createdBy", &M::createdBy),
                          tableField("cancelledBy", &M::cancelledBy),
                          tableField("voiceObjectAddress", &M::voiceObjectAddress),
                          tableField("voiceObjectUdpAddress", &M::voiceObjectUdpAddress),
                          tableField("voiceObjectName", &M::voiceObjectName),
                          tableField("accessMask", &M::accessMask),
                          tableField("scalePM", &M::scalePM),
                          tableField("happyHourInfoPublMsg", &M::happyHourInfoPublMsg),
                          tableField("showObservFlags", &M::showObservFlags),
                          tableField("tableId", &M::tableId),
                          tableField("noVppGainSites", &M::noVppGainSites)};
    }

    // Clears every field; protocolVersion takes this layout's version, not an empty text.
    void clear();
};

// Leaf [2]: the running hand.
struct PublHand : Atf::ThinStruct<PublHand>
{
    uint64_t handId = 0;
    uint32_t stakeSmall = 0;
    uint32_t stakeBig = 0;
    uint8_t dealer = 255;
    uint64_t lastHandId = 0;
    WipedPString adminMsg;
    int8_t round = -128;
    uint32_t ante = 0;
    uint32_t tableFlags = 0;
    int32_t multiGameHands = 0;
    uint16_t clientMsgStrId = 0;
    I18nPString advertiseI18n;
    uint64_t milestoneHandId = 0;
    WipedPString galdorResults;
    int32_t banner = -1;
    CommMsgBody tournMileStoneWinMsg;

    static constexpr auto atfFields()
    {
        using M = PublHand;
        return std::tuple{tableField("handId", &M::handId),
                          tableField("stakeSmall", &M::stakeSmall),
                          tableField("stakeBig", &M::stakeBig),
                          tableField("dealer", &M::dealer),
                          tableField("lastHandId", &M::lastHandId),
                          tableField("adminMsg", &M::adminMsg),
                          tableField("round", &M::round),
                          tableField("ante", &M::ante),
                          tableField("tableFlags", &M::tableFlags),
                          tableField("multiGameHands", &M::multiGameHands),
                          tableField("clientMsgStrId", &M::clientMsgStrId),
                          tableField("advertiseI18n", &M::advertiseI18n),
                          tableField("milestoneHandId", &M::milestoneHandId),
                          tableField("galdorResults", &M::galdorResults),
                          tableField("banner", &M::banner),
                          tableField("tournMileStoneWinMsg", &M::tournMileStoneWinMsg)};
    }
};

// Leaf [3]: pots, the active player and the action timer; a body may end after capY.
struct PublPots : Atf::ThinStruct<PublPots>
{
    int8_t activePlayer = -1;
    uint32_t rake = 0;
    std::vector<uint32_t> pots;
    std::vector<uint32_t> columns;
    uint32_t totalPot = 0;
    uint8_t activeTBstate = 0;
    uint32_t activeTimeBank = 0;
    int32_t capX = 0;
    int32_t capY = 0;
    uint8_t actionTimeType = 0;
    uint32_t totalActionTime = 0;
    uint32_t remainingActionTime = 0;
    bool isActionTimerPaused = false;

    static constexpr auto atfFields()
    {
        using M = PublPots;
        return std::tuple{tableField("activePlayer", &M::activePlayer),
                          tableField("rake", &M::rake),
                          tableField("pots", &M::pots).count<uint8_t>(),
                          tableField("columns", &M::columns).count<uint8_t>(),
                          tableField("totalPot", &M::totalPot),
                          tableField("activeTBstate", &M::activeTBstate),
                          tableField("activeTimeBank", &M::activeTimeBank),
                          tableField("capX", &M::capX),
                          tableField("capY", &M::capY),
                          tableField("actionTimeType", &M::actionTimeType).endMark(),
                          tableField("totalActionTime", &M::totalActionTime),
                          tableField("remainingActionTime", &M::remainingActionTime),
                          tableField("isActionTimerPaused", &M::isActionTimerPaused)};
    }
};

// Leaf [5, s, 0]: one seat.
struct PublSeat : Atf::ThinStruct<PublSeat>
{
    uint32_t chips = 0;
    uint32_t chipsBet = 0;
    uint8_t isSittingIn = 0;
    uint8_t isSeatedAndConnected = 0;
    uint8_t allInFlag = 0;
    uint8_t inHand = 0;
    uint8_t seatIndicator = 0;
    int8_t connectQuality = -1;
    uint32_t timeBank = 0;
    int16_t numOfAllInsLeft = -1;
    int32_t capN = 0;
    uint32_t totalBet = 0;
    uint8_t playerState = 0;
    uint32_t remainingStacks = 0;
    bool hasCard = false;
    bool hasFolded = false;

    static constexpr auto atfFields()
    {
        using M = PublSeat;
        return std::tuple{tableField("chips", &M::chips),
                          tableField("chipsBet", &M::chipsBet),
                          tableField("isSittingIn", &M::isSittingIn),
                          tableField("isSeatedAndConnected", &M::isSeatedAndConnected),
                          tableField("allInFlag", &M::allInFlag),
                          tableField("inHand", &M::inHand),
                          tableField("seatIndicator", &M::seatIndicator),
                          tableField("connectQuality", &M::connectQuality),
                          tableField("timeBank", &M::timeBank),
                          tableField("numOfAllInsLeft", &M::numOfAllInsLeft),
                          tableField("capN", &M::capN),
                          tableField("totalBet", &M::totalBet),
                          tableField("playerState", &M::playerState),
                          tableField("remainingStacks", &M::remainingStacks),
                          tableField("hasCard", &M::hasCard),
                          tableField("hasFolded", &M::hasFolded)};
    }
};

// Leaf [5, s, 1]: the user at a seat; a body may end after showCountry.
struct PublUser : Atf::ThinStruct<PublUser>
{
    WipedPString user;
    WipedPString city;
    uint32_t imageId = 0;
    uint32_t site = 0;
    uint32_t vipStatus = 0xFFFFFFFF;
    uint8_t publProp = 0;
    uint32_t bounty = 0;
    WipedPString promoImageCode;
    WipedPString country;
    uint8_t showCountry = 0;
    uint32_t headBounty = 0;
    uint32_t hallOfFame = 0;
    uint32_t mileStoneAward = 0;
    uint32_t clientDevice = 0;
    CommMsgBody userPropertyMsg;
    BrandImgsThin::BrandImages brandImages;
    uint64_t altBounty_tournId = 0;
    WipedPString altBounty_admission;
    int32_t altBounty_tChips = 0;

    static constexpr auto atfFields()
    {
        using M = PublUser;
        return std::tuple{tableField("user", &M::user),
                          tableField("city", &M::city),
                          tableField("imageId", &M::imageId),
                          tableField("site", &M::site),
                          tableField("vipStatus", &M::vipStatus),
                          tableField("publProp", &M::publProp),
                          tableField("bounty", &M::bounty),
                          tableField("promoImageCode", &M::promoImageCode),
                          tableField("country", &M::country),
                          tableField("showCountry", &M::showCountry),
                          tableField("headBounty", &M::headBounty).endMark(),
                          tableField("hallOfFame", &M::hallOfFame),
                          tableField("mileStoneAward", &M::mileStoneAward),
                          tableField("clientDevice", &M::clientDevice),
                          tableField("userPropertyMsg", &M::userPropertyMsg),
                          tableField("brandImages", &M::brandImages),
                          tableField("altBounty_tournId", &M::altBounty_tournId),
                          tableField("altBounty_admission", &M::altBounty_admission),
                          tableField("altBounty_tChips", &M::altBounty_tChips)};
    }
};

// One card of a seat: the card travels only when showFlag & 0xFB is not 0 (0 and 4 hide it).
struct PublPlayerCard : Atf::ThinStruct<PublPlayerCard>
{
    uint8_t showFlag = 0;
    Card card;

    static constexpr auto atfFields()
    {
        using M = PublPlayerCard;
        return std::tuple{tableField("showFlag", &M::showFlag),
                          tableField("card", &M::card).when(&M::showFlag, Atf::anyBit(0xFB))};
    }
};

// Leaf [5, s, 2]: the cards of a seat.
struct PublPlayerCards : Atf::ThinStruct<PublPlayerCards>
{
    std::vector<PublPlayerCard> playerCards;

    static constexpr auto atfFields()
    {
        using M = PublPlayerCards;
        return std::tuple{tableField("playerCards", &M::playerCards).count<uint8_t>()};
    }
};

struct PublBoard : Atf::ThinStruct<PublBoard>
{
    std::vector<Card> activeBoardCards;

    static constexpr auto atfFields()
    {
        using M = PublBoard;
        return std::tuple{tableField("activeBoardCards", &M::activeBoardCards).count<uint8_t>()};
    }
};

// Leaf [6]: the board, or two under run it twice.
struct PublAllBoards : Atf::ThinStruct<PublAllBoards>
{
    std::vector<PublBoard> allBoards;

    static constexpr auto atfFields()
    {
        using M = PublAllBoards;
        return std::tuple{tableField("allBoards", &M::allBoards).count<uint8_t>()};
    }
};

// Leaf [7].
struct PublSubscribers : Atf::ThinStruct<PublSubscribers>
{
    int32_t numPublSubscribers = -1;

    static constexpr auto atfFields()
    {
        using M = PublSubscribers;
        return std::tuple{tableField("numPublSubscribers", &M::numPublSubscribers)};
    }
};

// Leaf [8].
struct PublAutoDeal : Atf::ThinStruct<PublAutoDeal>
{
    int8_t autoDealState = 0;
    int8_t numInterested = 0;
    int8_t numRemaining = 0;

    static constexpr auto atfFields()
    {
        using M = PublAutoDeal;
        return std::tuple{tableField("autoDealState", &M::autoDealState),
                          tableField("numInterested", &M::numInterested),
                          tableField("numRemaining", &M::numRemaining)};
    }
};

// The power-card part of the tree. A visibilityMask is a set of seats: bit i for seat i.

struct PowerRef : Atf::ThinStruct<PowerRef, Atf::NestedBody>
{
    int32_t powerId = 0;
    uint8_t powerPlayer = 0;

    static constexpr auto atfFields()
    {
        using M = PowerRef;
        return std::tuple{tableField("powerId", &M::powerId), tableField("powerPlayer", &M::powerPlayer)};
    }
};

// Unlike PublPlayerCard, the card always travels.
struct PublPowerPlayerCard : Atf::ThinStruct<PublPowerPlayerCard, Atf::NestedBody>
{
    uint8_t showFlag = 0;
    Card cardOrIndex;
    int16_t visibilityMask = 0;
    std::vector<PowerRef> powers;

    static constexpr auto atfFields()
    {
        using M = PublPowerPlayerCard;
        return std::tuple{tableField("showFlag", &M::showFlag), tableField("cardOrIndex", &M::cardOrIndex),
                          tableField("visibilityMask", &M::visibilityMask),
                          tableField("powers", &M::powers).count<uint8_t>()};
    }
};

// Leaf [5, s, 3].
struct PublPowerPlayerCards : Atf::ThinStruct<PublPowerPlayerCards>
{
    std::vector<PublPowerPlayerCard> playerCards;

    static constexpr auto atfFields()
    {
        using M = PublPowerPlayerCards;
        return std::tuple{tableField("playerCards", &M::playerCards).count<uint8_t>()};
    }
};

struct PowerEntry : Atf::ThinStruct<PowerEntry, Atf::NestedBody>
{
    int32_t powerId = 0;
    int32_t cost = 0;
    WipedPString powerName;
    WipedPString desc;

    static constexpr auto atfFields()
    {
        using M = PowerEntry;
        return std::tuple{tableField("powerId", &M::powerId), tableField("cost", &M::cost),
                          tableField("powerName", &M::powerName), tableField("desc", &M::desc)};
    }
};

// Leaf [9, 0].
struct PublPowerSettings : Atf::ThinStruct<PublPowerSettings>
{
    std::vector<PowerEntry> oldPowers;
    int32_t maxPowersPerPlayer = 0;
    int32_t numDiscardedPowers = 0;
    int32_t powersLimitPerStreet = 0;
    int32_t powersLimitPerHand = 0;
    bool isManaEnabled = false;

    static constexpr auto atfFields()
    {
        using M = PublPowerSettings;
        return std::tuple{tableField("oldPowers", &M::oldPowers),
                          tableField("maxPowersPerPlayer", &M::maxPowersPerPlayer),
                          tableField("numDiscardedPowers", &M::numDiscardedPowers),
                          tableField("powersLimitPerStreet", &M::powersLimitPerStreet),
                          tableField("powersLimitPerHand", &M::powersLimitPerHand),
                          tableField("isManaEnabled", &M::isManaEnabled)};
    }
};

// Leaf [9, 1].
struct PublCarryOver : Atf::ThinStruct<PublCarryOver>
{
    int32_t carryOverAmount = 0;

    static constexpr auto atfFields()
    {
        using M = PublCarryOver;
        return std::tuple{tableField("carryOverAmount", &M::carryOverAmount)};
    }
};

struct BoardCardChange : Atf::ThinStruct<BoardCardChange, Atf::NestedBody>
{
    Card newCard;
    Card oldCard;

    static constexpr auto atfFields()
    {
        using M = BoardCardChange;
        return std::tuple{tableField("newCard", &M::newCard), tableField("oldCard", &M::oldCard)};
    }
};

struct BoardCardPowers : Atf::ThinStruct<BoardCardPowers, Atf::NestedBody>
{
    std::vector<PowerRef> powers;
    int8_t flag = 0;

    static constexpr auto atfFields()
    {
        using M = BoardCardPowers;
        return std::tuple{tableField("powers", &M::powers).count<uint8_t>(), tableField("flag", &M::flag)};
    }
};

// Leaf [9, 2].
struct PublBoardCardChanges : Atf::ThinStruct<PublBoardCardChanges>
{
    std::vector<BoardCardChange> boardCardChangesOld;
    std::vector<int8_t> board1CardsFlagsOld;
    std::vector<int8_t> board2CardsFlagsOld;
    std::vector<int8_t> boardCardsStreet;
    std::vector<BoardCardPowers> board1;
    std::vector<BoardCardPowers> board2;
    uint8_t maxBoardWidth = 0;

    static constexpr auto atfFields()
    {
        using M = PublBoardCardChanges;
        return std::tuple{tableField("boardCardChangesOld", &M::boardCardChangesOld).count<uint8_t>(),
                          tableField("board1CardsFlagsOld", &M::board1CardsFlagsOld).count<uint8_t>(),
                          tableField("board2CardsFlagsOld", &M::board2CardsFlagsOld).count<uint8_t>(),
                          tableField("boardCardsStreet", &M::boardCardsStreet).count<uint8_t>(),
                          tableField("board1", &M::board1).count<uint8_t>(),
                          tableField("board2", &M::board2).count<uint8_t>(),
                          tableField("maxBoardWidth", &M::maxBoardWidth)};
    }
};

// Leaves [9, 3, s].
struct PublMana : Atf::ThinStruct<PublMana>
{
    uint8_t numPowers = 0;
    uint32_t currentMana = 0;
    int8_t numOfPendingSecrets = 0;
    uint32_t manaRewards = 0;

    static constexpr auto atfFields()
    {
        using M = PublMana;
        return std::tuple{tableField("numPowers", &M::numPowers), tableField("currentMana", &M::currentMana),
                          tableField("numOfPendingSecrets", &M::numOfPendingSecrets),
                          tableField("manaRewards", &M::manaRewards)};
    }
};

// Leaf [9, 4, 0].
struct PublSilence : Atf::ThinStruct<PublSilence>
{
    bool silenceIsOn = false;
    int16_t nonSilencedSeatsMask = 0;

    static constexpr auto atfFields()
    {
        using M = PublSilence;
        return std::tuple{tableField("silenceIsOn", &M::silenceIsOn),
                          tableField("nonSilencedSeatsMask", &M::nonSilencedSeatsMask)};
    }
};

// Leaf [9, 4, 1].
struct PublTokens : Atf::ThinStruct<PublTokens>
{
    std::vector<int16_t> tokensNum;

    static constexpr auto atfFields()
    {
        using M = PublTokens;
        return std::tuple{tableField("tokensNum", &M::tokensNum).count<uint8_t>()};
    }
};

// Leaf [9, 4, 2]: seat numbers.
struct PublCloakedSeats : Atf::ThinStruct<PublCloakedSeats>
{
    std::vector<int8_t> cloakedSeatsNow;
    std::vector<int8_t> cloakedSeatsPerHand;

    static constexpr auto atfFields()
    {
        using M = PublCloakedSeats;
        return std::tuple{tableField("cloakedSeatsNow", &M::cloakedSeatsNow).count<uint8_t>(),
                          tableField("cloakedSeatsPerHand", &M::cloakedSeatsPerHand).count<uint8_t>()};
    }
};

struct SeatVisibility : Atf::ThinStruct<SeatVisibility>
{
    int8_t seat = 0;
    int8_t position = 0;
    int16_t visibilityMask = 0;

    static constexpr auto atfFields()
    {
        using M = SeatVisibility;
        return std::tuple{tableField("seat", &M::seat), tableField("position", &M::position),
                          tableField("visibilityMask", &M::visibilityMask)};
    }
};

struct SensedCard : Atf::ThinStruct<SensedCard, Atf::NestedBody>
{
    Card cardOrIndex;
    int16_t visibilityMask = 0;
    std::vector<PowerRef> powers;

    static constexpr auto atfFields()
    {
        using M = SensedCard;
        return std::tuple{tableField("cardOrIndex", &M::cardOrIndex), tableField("visibilityMask", &M::visibilityMask),
                          tableField("powers", &M::powers).count<uint8_t>()};
    }
};

// Leaf [9, 5].
struct PublVisibility : Atf::ThinStruct<PublVisibility>
{
    std::vector<SeatVisibility> visInfo;
    std::vector<SensedCard> sensedCards;

    static constexpr auto atfFields()
    {
        using M = PublVisibility;
        return std::tuple{tableField("visInfo", &M::visInfo).count<uint8_t>(),
                          tableField("sensedCards", &M::sensedCards).count<uint8_t>()};
    }
};

// Leaves [9, 6, i]; extInfo is opaque here.
struct PublPowerStatus : Atf::ThinStruct<PublPowerStatus>
{
    int32_t powerId = 0;
    bool isActive = false;
    int8_t playerSeat = 0;
    CommMsgBody extInfo;

    static constexpr auto atfFields()
    {
        using M = PublPowerStatus;
        return std::tuple{tableField("powerId", &M::powerId), tableField("isActive", &M::isActive),
                          tableField("playerSeat", &M::playerSeat), tableField("extInfo", &M::extInfo)};
    }
};

struct PowerCardRef : Atf::ThinStruct<PowerCardRef, Atf::NestedBody>
{
    int32_t powerId = 0;
    int32_t powerCardUniqueId = 0;
    uint8_t powerPlayer = 0;

    static constexpr auto atfFields()
    {
        using M = PowerCardRef;
        return std::tuple{tableField("powerId", &M::powerId), tableField("powerCardUniqueId", &M::powerCardUniqueId),
                          tableField("powerPlayer", &M::powerPlayer)};
    }
};

struct PublPowerCards : Atf::ThinStruct<PublPowerCards>
{
    std::vector<PowerCardRef> powers;

    static constexpr auto atfFields()
    {
        using M = PublPowerCards;
        return std::tuple{tableField("powers", &M::powers).count<uint8_t>()};
    }
};

// Leaves [9, 8, i]; paramBody is opaque here.
struct PublPowerParam : Atf::ThinStruct<PublPowerParam>
{
    int32_t powerId = 0;
    int32_t cost = 0;
    CommMsgBody paramBody;

    static constexpr auto atfFields()
    {
        using M = PublPowerParam;
        return std::tuple{tableField("powerId", &M::powerId), tableField("cost", &M::cost),
                          tableField("paramBody", &M::paramBody)};
    }
};

struct PublPosition : Atf::ThinStruct<PublPosition>
{
    int8_t position = 0;

    static constexpr auto atfFields()
    {
        using M = PublPosition;
        return std::tuple{tableField("position", &M::position)};
    }
};
}

extern template struct Atf::ThinStruct<TableClientProtocols::HappyHourInfoPublMsg, Atf::NestedBodyWithDefault>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublTableInfo>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublHand>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPots>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublSeat>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublUser>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPlayerCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPlayerCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublBoard>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublAllBoards>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublSubscribers>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublAutoDeal>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerRef, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerPlayerCard, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerPlayerCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerEntry, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerSettings>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublCarryOver>;
extern template struct Atf::ThinStruct<TableClientProtocols::BoardCardChange, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::BoardCardPowers, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublBoardCardChanges>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublMana>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublSilence>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublTokens>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublCloakedSeats>;
extern template struct Atf::ThinStruct<TableClientProtocols::SeatVisibility>;
extern template struct Atf::ThinStruct<TableClientProtocols::SensedCard, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublVisibility>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerStatus>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerCardRef, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPowerParam>;
extern template struct Atf::ThinStruct<TableClientProtocols::PublPosition>;

#endif
