#ifndef protocols_viruv_tableclientprotocols_thin_power_h_included
#define protocols_viruv_tableclientprotocols_thin_power_h_included

#include <cstdint>
#include <vector>

#include "protocols/viruv/tableclientprotocols_thin.h"

// The "player" messages of the power-card game and the structures defined with them. A request of
// the server carries the number of one pending choice (powerActionSeqId or seqId); the set's _ACK,
// _REPLY and _CANCEL carry the same number.
namespace TableClientProtocols
{
// A row whose field list entry reads and writes through Forms instead of the member type's own.
template <class Forms, class T, class M>
constexpr Atf::Field<T, M, Forms> formsField(const char* name, M T::*member, int line = __builtin_LINE())
{
    return {name, member, tableProtocolSource, line};
}

// Up to four kicker ranks: a shorter list is closed by a 0, a list of four is not, and entries
// beyond the fourth are never sent. PAssert for a 0 among the entries sent: it would end the list.
struct CappedKickerRanksForms : Atf::VectorCommonForms<std::vector<int8_t>>
{
    static constexpr size_t cap = 4;

    static void compose(CommMsgBody& body, const std::vector<int8_t>& v);
    static void parse(CommMsgParser& parser, std::vector<int8_t>& v, const char*);
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString&, const char* file, int line,
                         const std::vector<int8_t>&)
    {
        uint64_t count = 0;
        while (count < cap)
        {
            if (Atf::detail::atEnd(parser))
                throw PParserError("vector0ValidateMessage: invalid message format!");
            int8_t rank;
            parser.parseINT8(rank);
            if (rank == 0)
                break;
            ++count;
        }
        Atf::detail::reportCount(count, validator, path, file, line);
    }
};

// Messages whose one field is the number of the pending request.
template <class T>
struct PowerActionSeqIdMessage : Atf::ThinMessage<T>
{
    uint32_t powerActionSeqId = 0;

    static constexpr auto atfFields()
    {
        return std::tuple{tableField<T, uint32_t>("powerActionSeqId", &T::powerActionSeqId)};
    }
};
template <class T>
struct SeqIdMessage : Atf::ThinMessage<T>
{
    uint32_t seqId = 0;

    static constexpr auto atfFields()
    {
        return std::tuple{tableField<T, uint32_t>("seqId", &T::seqId)};
    }
};

struct PowerState : Atf::ThinStruct<PowerState, Atf::NestedBody>
{
    int32_t powerId = 0;
    uint32_t status = 0;
    int32_t powerCardUniqueId = 0;

    static constexpr auto atfFields()
    {
        using M = PowerState;
        return std::tuple{tableField("powerId", &M::powerId), tableField("status", &M::status),
                          tableField("powerCardUniqueId", &M::powerCardUniqueId)};
    }
};

struct PowerStateUpdate : Atf::ThinStruct<PowerStateUpdate, Atf::NestedBody>
{
    int32_t powerId = 0;
    uint32_t newStatus = 0;
    int32_t powerCardUniqueId = 0;

    static constexpr auto atfFields()
    {
        using M = PowerStateUpdate;
        return std::tuple{tableField("powerId", &M::powerId), tableField("newStatus", &M::newStatus),
                          tableField("powerCardUniqueId", &M::powerCardUniqueId)};
    }
};

struct TrappedCard : Atf::ThinStruct<TrappedCard>
{
    CardPosition cardPosition;
    int8_t bombsCount = 0;

    static constexpr auto atfFields()
    {
        using M = TrappedCard;
        return std::tuple{tableField("cardPosition", &M::cardPosition), tableField("bombsCount", &M::bombsCount)};
    }
};

// The cards a power aims at, carried in extInfo of MSG_TABLE_POWER_CARD_PLAY.
struct CardList : Atf::ThinStruct<CardList>
{
    std::vector<Card> cards;

    static constexpr auto atfFields()
    {
        using M = CardList;
        return std::tuple{tableField("cards", &M::cards).count<uint8_t>()};
    }
};

struct PowerCardCost : Atf::ThinStruct<PowerCardCost>
{
    int32_t powerId = 0;
    int32_t cost = 0;

    static constexpr auto atfFields()
    {
        using M = PowerCardCost;
        return std::tuple{tableField("powerId", &M::powerId), tableField("cost", &M::cost)};
    }
};

struct PowerCardsInfo : Atf::ThinStruct<PowerCardsInfo>
{
    int32_t numPowerCardsBeforeDealt = 0;
    std::vector<PowerCardCost> powerCards;

    static constexpr auto atfFields()
    {
        using M = PowerCardsInfo;
        return std::tuple{tableField("numPowerCardsBeforeDealt", &M::numPowerCardsBeforeDealt),
                          tableField("powerCards", &M::powerCards)};
    }
};

struct PotWinnersInfo : Atf::ThinStruct<PotWinnersInfo>
{
    int8_t numWinners = 0;
    bool isSingleWinner = false;
    bool winHighHand = false;
    int8_t maxPotLevel = 0;
    uint8_t bestHigh = 0;
    std::vector<int8_t> kickerRanks;
    uint8_t boardNum = 0;

    static constexpr auto atfFields()
    {
        using M = PotWinnersInfo;
        return std::tuple{tableField("numWinners", &M::numWinners), tableField("isSingleWinner", &M::isSingleWinner),
                          tableField("winHighHand", &M::winHighHand), tableField("maxPotLevel", &M::maxPotLevel),
                          tableField("bestHigh", &M::bestHigh),
                          formsField<CappedKickerRanksForms>("kickerRanks", &M::kickerRanks),
                          tableField("boardNum", &M::boardNum)};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>
{
    static constexpr uint32_t msgId = 0x5001;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS";
    uint32_t powerActionSeqId = 0;
    int32_t powerId = 0;
    uint32_t timerInterval = 0;
    uint8_t minPowersChosen = 0;
    uint8_t maxPowersChosen = 0;
    std::vector<int32_t> powers;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS;
        return std::tuple{tableField("powerActionSeqId", &M::powerActionSeqId), tableField("powerId", &M::powerId),
                          tableField("timerInterval", &M::timerInterval),
                          tableField("minPowersChosen", &M::minPowersChosen),
                          tableField("maxPowersChosen", &M::maxPowersChosen), tableField("powers", &M::powers)};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK
    : PowerActionSeqIdMessage<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK>
{
    static constexpr uint32_t msgId = 0x5002;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK";
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY
    : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY>
{
    static constexpr uint32_t msgId = 0x5003;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY";
    uint32_t powerActionSeqId = 0;
    std::vector<int32_t> powersChosen;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY;
        return std::tuple{tableField("powerActionSeqId", &M::powerActionSeqId),
                          tableField("powersChosen", &M::powersChosen)};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL
    : PowerActionSeqIdMessage<Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL>
{
    static constexpr uint32_t msgId = 0x5004;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL";
};

// The complete list of the power cards the player holds.
struct Protocol_MSG_TABLE_POWER_POSSESSION : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_POSSESSION>
{
    static constexpr uint32_t msgId = 0x5011;
    static constexpr const char* msgName = "MSG_TABLE_POWER_POSSESSION";
    std::vector<PowerState> powers;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_POSSESSION;
        return std::tuple{tableField("powers", &M::powers)};
    }
};

struct Protocol_MSG_TABLE_POWER_STATUS_UPDATE : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_STATUS_UPDATE>
{
    static constexpr uint32_t msgId = 0x5012;
    static constexpr const char* msgName = "MSG_TABLE_POWER_STATUS_UPDATE";
    std::vector<PowerStateUpdate> updates;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_STATUS_UPDATE;
        return std::tuple{tableField("updates", &M::updates)};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD
    : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD>
{
    static constexpr uint32_t msgId = 0x5005;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD";
    uint32_t powerActionSeqId = 0;
    int32_t powerId = 0;
    uint32_t timerInterval = 0;
    uint8_t minCardsChosen = 0;
    uint8_t maxCardsChosen = 0;
    std::vector<Card> holeCards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD;
        return std::tuple{tableField("powerActionSeqId", &M::powerActionSeqId), tableField("powerId", &M::powerId),
                          tableField("timerInterval", &M::timerInterval),
                          tableField("minCardsChosen", &M::minCardsChosen),
                          tableField("maxCardsChosen", &M::maxCardsChosen),
                          tableField("holeCards", &M::holeCards).count<uint8_t>()};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK
    : PowerActionSeqIdMessage<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK>
{
    static constexpr uint32_t msgId = 0x5006;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK";
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY
    : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY>
{
    static constexpr uint32_t msgId = 0x5007;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY";
    uint32_t powerActionSeqId = 0;
    std::vector<Card> cards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY;
        return std::tuple{tableField("powerActionSeqId", &M::powerActionSeqId),
                          tableField("cards", &M::cards).count<uint8_t>()};
    }
};

struct Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL
    : PowerActionSeqIdMessage<Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL>
{
    static constexpr uint32_t msgId = 0x5008;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL";
};

// A play of a held power card. Everything from targetPlayer on may be missing; a play aimed at
// several cards sends targetPlayer -1, two zero-byte cards and a CardList in extInfo.
struct Protocol_MSG_TABLE_POWER_CARD_PLAY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CARD_PLAY>
{
    static constexpr uint32_t msgId = 0x5009;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CARD_PLAY";
    uint32_t actionRequestId = 0;
    int32_t powerId = 0;
    int8_t targetPlayer = -1;
    Card targetHoleCard;
    Card targetBoardCard;
    int32_t powerCardUniqueId = -1;
    CommMsgBody extInfo;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CARD_PLAY;
        return std::tuple{tableField("actionRequestId", &M::actionRequestId), tableField("powerId", &M::powerId),
                          tableField("targetPlayer", &M::targetPlayer).endMark(),
                          tableField("targetHoleCard", &M::targetHoleCard).endMark(),
                          tableField("targetBoardCard", &M::targetBoardCard).endMark(),
                          tableField("powerCardUniqueId", &M::powerCardUniqueId).endMark(),
                          tableField("extInfo", &M::extInfo).endMark()};
    }
};

// errCode 0: the play was accepted; otherwise errString says why not.
struct Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY>
{
    static constexpr uint32_t msgId = 0x5022;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CARD_PLAY_REPLY";
    uint8_t errCode = 0;
    WipedPString errString;
    int32_t powerId = 0;
    int32_t powerCardUniqueId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY;
        return std::tuple{tableField("errCode", &M::errCode), tableField("errString", &M::errString),
                          tableField("powerId", &M::powerId), tableField("powerCardUniqueId", &M::powerCardUniqueId)};
    }
};

// Everything from targetPlayer on may be missing.
struct Protocol_MSG_TABLE_POWER_CARD_PRESELECT : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CARD_PRESELECT>
{
    static constexpr uint32_t msgId = 0x500A;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CARD_PRESELECT";
    int32_t powerId = 0;
    bool selectOrUnselect = false;
    int8_t targetPlayer = -1;
    Card targetHoleCard;
    Card targetBoardCard;
    int32_t powerCardUniqueId = -1;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CARD_PRESELECT;
        return std::tuple{tableField("powerId", &M::powerId), tableField("selectOrUnselect", &M::selectOrUnselect),
                          tableField("targetPlayer", &M::targetPlayer).endMark(),
                          tableField("targetHoleCard", &M::targetHoleCard).endMark(),
                          tableField("targetBoardCard", &M::targetBoardCard).endMark(),
                          tableField("powerCardUniqueId", &M::powerCardUniqueId).endMark()};
    }
};

struct Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS>
{
    static constexpr uint32_t msgId = 0x500F;
    static constexpr const char* msgName = "MSG_TABLE_POWER_DETECT_HOLECARDS";
    int8_t targetPlayer = -1;
    std::vector<Card> cards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS;
        return std::tuple{tableField("targetPlayer", &M::targetPlayer),
                          tableField("cards", &M::cards).count<uint8_t>()};
    }
};

struct Protocol_MSG_TABLE_POWER_REDRAW : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_REDRAW>
{
    static constexpr uint32_t msgId = 0x5013;
    static constexpr const char* msgName = "MSG_TABLE_POWER_REDRAW";
    uint32_t seqId = 0;
    uint32_t costChips = 0;
    int32_t maxAllowedCardsToRedraw = 0;
    int32_t timeoutSec = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_REDRAW;
        return std::tuple{tableField("seqId", &M::seqId), tableField("costChips", &M::costChips),
                          tableField("maxAllowedCardsToRedraw", &M::maxAllowedCardsToRedraw),
                          tableField("timeoutSec", &M::timeoutSec)};
    }
};

struct Protocol_MSG_TABLE_POWER_REDRAW_ACK : SeqIdMessage<Protocol_MSG_TABLE_POWER_REDRAW_ACK>
{
    static constexpr uint32_t msgId = 0x5014;
    static constexpr const char* msgName = "MSG_TABLE_POWER_REDRAW_ACK";
};

struct Protocol_MSG_TABLE_POWER_REDRAW_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_REDRAW_REPLY>
{
    static constexpr uint32_t msgId = 0x5015;
    static constexpr const char* msgName = "MSG_TABLE_POWER_REDRAW_REPLY";
    uint32_t seqId = 0;
    bool isFinal = false;
    std::vector<int32_t> powersToRedraw;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_REDRAW_REPLY;
        return std::tuple{tableField("seqId", &M::seqId), tableField("isFinal", &M::isFinal),
                          tableField("powersToRedraw", &M::powersToRedraw).count<uint16_t>()};
    }
};

struct Protocol_MSG_TABLE_POWER_REDRAW_CANCEL : SeqIdMessage<Protocol_MSG_TABLE_POWER_REDRAW_CANCEL>
{
    static constexpr uint32_t msgId = 0x5016;
    static constexpr const char* msgName = "MSG_TABLE_POWER_REDRAW_CANCEL";
};

// The offer of the change-future and players'-choice sets: one visibility mask per card, in order.
template <class T>
struct FutureCardsOffer : Atf::ThinMessage<T>
{
    uint32_t seqId = 0;
    std::vector<Card> cards;
    int32_t timeoutSec = 0;
    std::vector<int16_t> cardVisibilityMasks;

    static constexpr auto atfFields()
    {
        return std::tuple{tableField<T, uint32_t>("seqId", &T::seqId),
                          tableField<T, std::vector<Card>>("cards", &T::cards).template count<uint8_t>(),
                          tableField<T, int32_t>("timeoutSec", &T::timeoutSec),
                          tableField<T, std::vector<int16_t>>("cardVisibilityMasks", &T::cardVisibilityMasks)
                              .template count<uint8_t>()};
    }
};

struct Protocol_MSG_TABLE_POWER_CHANGE_FUTURE : FutureCardsOffer<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>
{
    static constexpr uint32_t msgId = 0x5017;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHANGE_FUTURE";
};

struct Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK : SeqIdMessage<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK>
{
    static constexpr uint32_t msgId = 0x5018;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHANGE_FUTURE_ACK";
};

struct Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY>
{
    static constexpr uint32_t msgId = 0x5019;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHANGE_FUTURE_REPLY";
    uint32_t seqId = 0;
    bool discardCards = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY;
        return std::tuple{tableField("seqId", &M::seqId), tableField("discardCards", &M::discardCards)};
    }
};

struct Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL : SeqIdMessage<Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL>
{
    static constexpr uint32_t msgId = 0x501A;
    static constexpr const char* msgName = "MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL";
};

struct Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE : FutureCardsOffer<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE>
{
    static constexpr uint32_t msgId = 0x501B;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PLAYERS_CHOICE";
};

struct Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK : SeqIdMessage<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK>
{
    static constexpr uint32_t msgId = 0x501C;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PLAYERS_CHOICE_ACK";
};

struct Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY>
{
    static constexpr uint32_t msgId = 0x501D;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY";
    uint32_t seqId = 0;
    int8_t selectedIndex = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY;
        return std::tuple{tableField("seqId", &M::seqId), tableField("selectedIndex", &M::selectedIndex)};
    }
};

struct Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL : SeqIdMessage<Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL>
{
    static constexpr uint32_t msgId = 0x501E;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL";
};

struct Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>
{
    static constexpr uint32_t msgId = 0x501F;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PRIVATE_EFFECT";
    uint64_t handId = 0;
    uint32_t clientOrdinal = 0;
    uint32_t powerId = 0;
    uint32_t effectId = 0;
    WipedPString contents;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT;
        return std::tuple{tableField("handId", &M::handId), tableField("clientOrdinal", &M::clientOrdinal),
                          tableField("powerId", &M::powerId), tableField("effectId", &M::effectId),
                          tableField("contents", &M::contents)};
    }
};

struct Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS
    : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>
{
    static constexpr uint32_t msgId = 0x5021;
    static constexpr const char* msgName = "MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS";
    std::vector<TrappedCard> trappedCards;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS;
        return std::tuple{tableField("trappedCards", &M::trappedCards).count<uint8_t>()};
    }
};

// Asks the table to show the predefined chat text textId.
struct Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST : Atf::ThinMessage<Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST>
{
    static constexpr uint32_t msgId = 0x101C;
    static constexpr const char* msgName = "MSG_TABLE_USER_MINI_CHAT_REQUEST";
    int16_t textId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST;
        return std::tuple{tableField("textId", &M::textId)};
    }
};

struct Protocol_MSG_TABLE_POWER_DARK_BET : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_DARK_BET>
{
    static constexpr uint32_t msgId = 0x5023;
    static constexpr const char* msgName = "MSG_TABLE_POWER_DARK_BET";
    uint32_t seqId = 0;
    std::vector<int32_t> values;
    int32_t timeoutSec = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_DARK_BET;
        return std::tuple{tableField("seqId", &M::seqId), tableField("values", &M::values).count<uint8_t>(),
                          tableField("timeoutSec", &M::timeoutSec)};
    }
};

struct Protocol_MSG_TABLE_POWER_DARK_BET_ACK : SeqIdMessage<Protocol_MSG_TABLE_POWER_DARK_BET_ACK>
{
    static constexpr uint32_t msgId = 0x5024;
    static constexpr const char* msgName = "MSG_TABLE_POWER_DARK_BET_ACK";
};

struct Protocol_MSG_TABLE_POWER_DARK_BET_REPLY : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_DARK_BET_REPLY>
{
    static constexpr uint32_t msgId = 0x5025;
    static constexpr const char* msgName = "MSG_TABLE_POWER_DARK_BET_REPLY";
    uint32_t seqId = 0;
    int32_t value = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_DARK_BET_REPLY;
        return std::tuple{tableField("seqId", &M::seqId), tableField("value", &M::value)};
    }
};

struct Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL : SeqIdMessage<Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL>
{
    static constexpr uint32_t msgId = 0x5026;
    static constexpr const char* msgName = "MSG_TABLE_POWER_DARK_BET_CANCEL";
};

struct Protocol_MSG_TABLE_POWER_MOUSE_OVER : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_MOUSE_OVER>
{
    static constexpr uint32_t msgId = 0x5027;
    static constexpr const char* msgName = "MSG_TABLE_POWER_MOUSE_OVER";
    int8_t position = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_MOUSE_OVER;
        return std::tuple{tableField("position", &M::position)};
    }
};

// An animation of a power for one client; effectbody is opaque here.
struct Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION : Atf::ThinMessage<Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION>
{
    static constexpr uint32_t msgId = 0x5028;
    static constexpr const char* msgName = "MSG_TABLE_POWER_PRIVATE_ANIMATION";
    uint64_t handId = 0;
    uint32_t powerId = 0;
    CommMsgBody effectbody;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION;
        return std::tuple{tableField("handId", &M::handId), tableField("powerId", &M::powerId),
                          tableField("effectbody", &M::effectbody)};
    }
};
}

extern template struct Atf::ThinStruct<TableClientProtocols::PowerState, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerStateUpdate, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::TrappedCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::CardList>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerCardCost>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerCardsInfo>;
extern template struct Atf::ThinStruct<TableClientProtocols::PotWinnersInfo>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_POWER_SLOTS_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_POSSESSION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_STATUS_UPDATE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHOOSE_HOLECARDS_DISCARD_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PLAY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PLAY_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CARD_PRESELECT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DETECT_HOLECARDS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_REDRAW_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_CHANGE_FUTURE_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PLAYERS_CHOICE_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PRIVATE_EFFECT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_SABOTAGE_TRAPPED_CARDS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_MINI_CHAT_REQUEST>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_ACK>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_REPLY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_DARK_BET_CANCEL>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_MOUSE_OVER>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_POWER_PRIVATE_ANIMATION>;

#endif
