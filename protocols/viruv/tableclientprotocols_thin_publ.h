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
        return std::tuple{Atf::field("fppFactors", &M::fppFactors).count<uint16_t>()};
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
        return std::tuple{Atf::field("serverVersion", &M::serverVersion),
                          Atf::field("protocolVersion", &M::protocolVersion),
                          Atf::field("tableId32Obsolete", &M::tableId32Obsolete),
                          Atf::field("handType", &M::handType),
                          Atf::field("potStruct", &M::potStruct),
                          Atf::field("tournamentType", &M::tournamentType),
                          Atf::field("isHiLo", &M::isHiLo),
                          Atf::field("isPlayMoney", &M::isPlayMoney),
                          Atf::field("isOneToOne", &M::isOneToOne),
                          Atf::field("numOfSeats", &M::numOfSeats),
                          Atf::field("tableName", &M::tableName),
                          Atf::field("nameSuffix", &M::nameSuffix),
                          Atf::field("multiGameType", &M::multiGameType),
                          Atf::field("multiGameTypeDesc", &M::multiGameTypeDesc),
                          Atf::field("stakeSmall", &M::stakeSmall),
                          Atf::field("stakeBig", &M::stakeBig),
                          Atf::field("chatLang", &M::chatLang),
                          Atf::field("minChipsLimit", &M::minChipsLimit),
                          Atf::field("maxBuyIn", &M::maxBuyIn),
                          Atf::field("currency", &M::currency),
                          Atf::field("cap", &M::cap),
                          Atf::field("itSessionId", &M::itSessionId),
                          Atf::field("clubId", &M::clubId),
                          Atf::field("dealOptions", &M::dealOptions),
                          Atf::field("isShowCity", &M::isShowCity),
                          Atf::field("createdBy", &M::createdBy),
                          Atf::field("cancelledBy", &M::cancelledBy),
                          Atf::field("voiceObjectAddress", &M::voiceObjectAddress),
                          Atf::field("voiceObjectUdpAddress", &M::voiceObjectUdpAddress),
                          Atf::field("voiceObjectName", &M::voiceObjectName),
                          Atf::field("accessMask", &M::accessMask),
                          Atf::field("scalePM", &M::scalePM),
                          Atf::field("happyHourInfoPublMsg", &M::happyHourInfoPublMsg),
                          Atf::field("showObservFlags", &M::showObservFlags),
                          Atf::field("tableId", &M::tableId),
                          Atf::field("noVppGainSites", &M::noVppGainSites)};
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
        return std::tuple{Atf::field("handId", &M::handId),
                          Atf::field("stakeSmall", &M::stakeSmall),
                          Atf::field("stakeBig", &M::stakeBig),
                          Atf::field("dealer", &M::dealer),
                          Atf::field("lastHandId", &M::lastHandId),
                          Atf::field("adminMsg", &M::adminMsg),
                          Atf::field("round", &M::round),
                          Atf::field("ante", &M::ante),
                          Atf::field("tableFlags", &M::tableFlags),
                          Atf::field("multiGameHands", &M::multiGameHands),
                          Atf::field("clientMsgStrId", &M::clientMsgStrId),
                          Atf::field("advertiseI18n", &M::advertiseI18n),
                          Atf::field("milestoneHandId", &M::milestoneHandId),
                          Atf::field("galdorResults", &M::galdorResults),
                          Atf::field("banner", &M::banner),
                          Atf::field("tournMileStoneWinMsg", &M::tournMileStoneWinMsg)};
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
        return std::tuple{Atf::field("activePlayer", &M::activePlayer),
                          Atf::field("rake", &M::rake),
                          Atf::field("pots", &M::pots).count<uint8_t>(),
                          Atf::field("columns", &M::columns).count<uint8_t>(),
                          Atf::field("totalPot", &M::totalPot),
                          Atf::field("activeTBstate", &M::activeTBstate),
                          Atf::field("activeTimeBank", &M::activeTimeBank),
                          Atf::field("capX", &M::capX),
                          Atf::field("capY", &M::capY),
                          Atf::field("actionTimeType", &M::actionTimeType).endMark(),
                          Atf::field("totalActionTime", &M::totalActionTime),
                          Atf::field("remainingActionTime", &M::remainingActionTime),
                          Atf::field("isActionTimerPaused", &M::isActionTimerPaused)};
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
        return std::tuple{Atf::field("chips", &M::chips),
                          Atf::field("chipsBet", &M::chipsBet),
                          Atf::field("isSittingIn", &M::isSittingIn),
                          Atf::field("isSeatedAndConnected", &M::isSeatedAndConnected),
                          Atf::field("allInFlag", &M::allInFlag),
                          Atf::field("inHand", &M::inHand),
                          Atf::field("seatIndicator", &M::seatIndicator),
                          Atf::field("connectQuality", &M::connectQuality),
                          Atf::field("timeBank", &M::timeBank),
                          Atf::field("numOfAllInsLeft", &M::numOfAllInsLeft),
                          Atf::field("capN", &M::capN),
                          Atf::field("totalBet", &M::totalBet),
                          Atf::field("playerState", &M::playerState),
                          Atf::field("remainingStacks", &M::remainingStacks),
                          Atf::field("hasCard", &M::hasCard),
                          Atf::field("hasFolded", &M::hasFolded)};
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
        return std::tuple{Atf::field("user", &M::user),
                          Atf::field("city", &M::city),
                          Atf::field("imageId", &M::imageId),
                          Atf::field("site", &M::site),
                          Atf::field("vipStatus", &M::vipStatus),
                          Atf::field("publProp", &M::publProp),
                          Atf::field("bounty", &M::bounty),
                          Atf::field("promoImageCode", &M::promoImageCode),
                          Atf::field("country", &M::country),
                          Atf::field("showCountry", &M::showCountry),
                          Atf::field("headBounty", &M::headBounty).endMark(),
                          Atf::field("hallOfFame", &M::hallOfFame),
                          Atf::field("mileStoneAward", &M::mileStoneAward),
                          Atf::field("clientDevice", &M::clientDevice),
                          Atf::field("userPropertyMsg", &M::userPropertyMsg),
                          Atf::field("brandImages", &M::brandImages),
                          Atf::field("altBounty_tournId", &M::altBounty_tournId),
                          Atf::field("altBounty_admission", &M::altBounty_admission),
                          Atf::field("altBounty_tChips", &M::altBounty_tChips)};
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
        return std::tuple{Atf::field("showFlag", &M::showFlag),
                          Atf::field("card", &M::card).when(&M::showFlag, Atf::anyBit(0xFB))};
    }
};

// Leaf [5, s, 2]: the cards of a seat.
struct PublPlayerCards : Atf::ThinStruct<PublPlayerCards>
{
    std::vector<PublPlayerCard> playerCards;

    static constexpr auto atfFields()
    {
        using M = PublPlayerCards;
        return std::tuple{Atf::field("playerCards", &M::playerCards).count<uint8_t>()};
    }
};

struct PublBoard : Atf::ThinStruct<PublBoard>
{
    std::vector<Card> activeBoardCards;

    static constexpr auto atfFields()
    {
        using M = PublBoard;
        return std::tuple{Atf::field("activeBoardCards", &M::activeBoardCards).count<uint8_t>()};
    }
};

// Leaf [6]: the board, or two under run it twice.
struct PublAllBoards : Atf::ThinStruct<PublAllBoards>
{
    std::vector<PublBoard> allBoards;

    static constexpr auto atfFields()
    {
        using M = PublAllBoards;
        return std::tuple{Atf::field("allBoards", &M::allBoards).count<uint8_t>()};
    }
};

// Leaf [7].
struct PublSubscribers : Atf::ThinStruct<PublSubscribers>
{
    int32_t numPublSubscribers = -1;

    static constexpr auto atfFields()
    {
        using M = PublSubscribers;
        return std::tuple{Atf::field("numPublSubscribers", &M::numPublSubscribers)};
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
        return std::tuple{Atf::field("autoDealState", &M::autoDealState),
                          Atf::field("numInterested", &M::numInterested),
                          Atf::field("numRemaining", &M::numRemaining)};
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
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("powerPlayer", &M::powerPlayer)};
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
        return std::tuple{Atf::field("showFlag", &M::showFlag), Atf::field("cardOrIndex", &M::cardOrIndex),
                          Atf::field("visibilityMask", &M::visibilityMask),
                          Atf::field("powers", &M::powers).count<uint8_t>()};
    }
};

// Leaf [5, s, 3].
struct PublPowerPlayerCards : Atf::ThinStruct<PublPowerPlayerCards>
{
    std::vector<PublPowerPlayerCard> playerCards;

    static constexpr auto atfFields()
    {
        using M = PublPowerPlayerCards;
        return std::tuple{Atf::field("playerCards", &M::playerCards).count<uint8_t>()};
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
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("cost", &M::cost),
                          Atf::field("powerName", &M::powerName), Atf::field("desc", &M::desc)};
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
        return std::tuple{Atf::field("oldPowers", &M::oldPowers),
                          Atf::field("maxPowersPerPlayer", &M::maxPowersPerPlayer),
                          Atf::field("numDiscardedPowers", &M::numDiscardedPowers),
                          Atf::field("powersLimitPerStreet", &M::powersLimitPerStreet),
                          Atf::field("powersLimitPerHand", &M::powersLimitPerHand),
                          Atf::field("isManaEnabled", &M::isManaEnabled)};
    }
};

// Leaf [9, 1].
struct PublCarryOver : Atf::ThinStruct<PublCarryOver>
{
    int32_t carryOverAmount = 0;

    static constexpr auto atfFields()
    {
        using M = PublCarryOver;
        return std::tuple{Atf::field("carryOverAmount", &M::carryOverAmount)};
    }
};

struct BoardCardChange : Atf::ThinStruct<BoardCardChange, Atf::NestedBody>
{
    Card newCard;
    Card oldCard;

    static constexpr auto atfFields()
    {
        using M = BoardCardChange;
        return std::tuple{Atf::field("newCard", &M::newCard), Atf::field("oldCard", &M::oldCard)};
    }
};

struct BoardCardPowers : Atf::ThinStruct<BoardCardPowers, Atf::NestedBody>
{
    std::vector<PowerRef> powers;
    int8_t flag = 0;

    static constexpr auto atfFields()
    {
        using M = BoardCardPowers;
        return std::tuple{Atf::field("powers", &M::powers).count<uint8_t>(), Atf::field("flag", &M::flag)};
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
        return std::tuple{Atf::field("boardCardChangesOld", &M::boardCardChangesOld).count<uint8_t>(),
                          Atf::field("board1CardsFlagsOld", &M::board1CardsFlagsOld).count<uint8_t>(),
                          Atf::field("board2CardsFlagsOld", &M::board2CardsFlagsOld).count<uint8_t>(),
                          Atf::field("boardCardsStreet", &M::boardCardsStreet).count<uint8_t>(),
                          Atf::field("board1", &M::board1).count<uint8_t>(),
                          Atf::field("board2", &M::board2).count<uint8_t>(),
                          Atf::field("maxBoardWidth", &M::maxBoardWidth)};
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
        return std::tuple{Atf::field("numPowers", &M::numPowers), Atf::field("currentMana", &M::currentMana),
                          Atf::field("numOfPendingSecrets", &M::numOfPendingSecrets),
                          Atf::field("manaRewards", &M::manaRewards)};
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
        return std::tuple{Atf::field("silenceIsOn", &M::silenceIsOn),
                          Atf::field("nonSilencedSeatsMask", &M::nonSilencedSeatsMask)};
    }
};

// Leaf [9, 4, 1].
struct PublTokens : Atf::ThinStruct<PublTokens>
{
    std::vector<int16_t> tokensNum;

    static constexpr auto atfFields()
    {
        using M = PublTokens;
        return std::tuple{Atf::field("tokensNum", &M::tokensNum).count<uint8_t>()};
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
        return std::tuple{Atf::field("cloakedSeatsNow", &M::cloakedSeatsNow).count<uint8_t>(),
                          Atf::field("cloakedSeatsPerHand", &M::cloakedSeatsPerHand).count<uint8_t>()};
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
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("position", &M::position),
                          Atf::field("visibilityMask", &M::visibilityMask)};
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
        return std::tuple{Atf::field("cardOrIndex", &M::cardOrIndex), Atf::field("visibilityMask", &M::visibilityMask),
                          Atf::field("powers", &M::powers).count<uint8_t>()};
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
        return std::tuple{Atf::field("visInfo", &M::visInfo).count<uint8_t>(),
                          Atf::field("sensedCards", &M::sensedCards).count<uint8_t>()};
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
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("isActive", &M::isActive),
                          Atf::field("playerSeat", &M::playerSeat), Atf::field("extInfo", &M::extInfo)};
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
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("powerCardUniqueId", &M::powerCardUniqueId),
                          Atf::field("powerPlayer", &M::powerPlayer)};
    }
};

struct PublPowerCards : Atf::ThinStruct<PublPowerCards>
{
    std::vector<PowerCardRef> powers;

    static constexpr auto atfFields()
    {
        using M = PublPowerCards;
        return std::tuple{Atf::field("powers", &M::powers).count<uint8_t>()};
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
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("cost", &M::cost),
                          Atf::field("paramBody", &M::paramBody)};
    }
};

struct PublPosition : Atf::ThinStruct<PublPosition>
{
    int8_t position = 0;

    static constexpr auto atfFields()
    {
        using M = PublPosition;
        return std::tuple{Atf::field("position", &M::position)};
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
