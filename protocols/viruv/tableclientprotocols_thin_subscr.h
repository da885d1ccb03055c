#ifndef protocols_viruv_tableclientprotocols_thin_subscr_h_included
#define protocols_viruv_tableclientprotocols_thin_subscr_h_included

#include <cstdint>
#include <vector>

#include "protocols/viruv/tableclientprotocols_thin.h"

// The hand events of the "publication" protocol, each an attachment (UINT32 id, nested body) of an
// online update of a table's publication, and the power-card effect payloads that travel in
// powerAttr of MSG_TABLE_SUBSCR_POWER_PLAY.
namespace TableClientProtocols
{
// One winner of a pot, with the cards that won it.
struct PotWinner : Atf::ThinStruct<PotWinner, Atf::NestedBody>
{
    uint8_t seat = 0;
    int64_t winningAmount = 0;
    uint8_t handRank = 0;
    std::vector<int8_t> kickerRanks;
    std::vector<NestedBoardCard> winningCards;

    static constexpr auto atfFields()
    {
        using M = PotWinner;
        return std::tuple{tableField("seat", &M::seat), tableField("winningAmount", &M::winningAmount),
                          tableField("handRank", &M::handRank),
                          tableField("kickerRanks", &M::kickerRanks).count<uint8_t>(),
                          tableField("winningCards", &M::winningCards).count<uint8_t>()};
    }
};

// The seat that played a power; an empty nested body while it is 0.
struct PowerBaseAttr : Atf::ThinStruct<PowerBaseAttr, Atf::NestedBodyWithDefault>
{
    int8_t seat = 0;

    static constexpr auto atfFields()
    {
        using M = PowerBaseAttr;
        return std::tuple{tableField("seat", &M::seat)};
    }
};

// Chips of the listed seats go into pot potNum. An element with seat -1 whose amount begins with
// 0xFF cannot be sent: it reads as the end of the list.
struct Protocol_MSG_TABLE_SUBSCR_MOVETOPOT : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>
{
    static constexpr uint32_t msgId = 0x1001;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_MOVETOPOT";
    uint8_t potNum = 0;
    VectorWithSpecialTerminator<SeatAmount> pots{"FFFF"};

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_MOVETOPOT;
        return std::tuple{tableField("potNum", &M::potNum), tableField("pots", &M::pots)};
    }
};

// Chips of pot potNum go to the listed seats.
struct Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT>
{
    static constexpr uint32_t msgId = 0x1002;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_MOVEFROMPOT";
    uint8_t potNum = 0;
    VectorWithSpecialTerminator<SeatAmount> pots{"FFFF"};

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT;
        return std::tuple{tableField("potNum", &M::potNum), tableField("pots", &M::pots)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_ACTION : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_ACTION>
{
    static constexpr uint32_t msgId = 0x1003;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_ACTION";
    uint8_t seat = 255;
    char action = '0';
    uint32_t amount = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_ACTION;
        return std::tuple{tableField("seat", &M::seat), tableField("action", &M::action),
                          tableField("amount", &M::amount)};
    }
};

// Per seat the number of cards dealt; an element with seat -1 cannot be sent.
struct Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>
{
    static constexpr uint32_t msgId = 0x1004;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_DEALPLAYERCARDS";
    VectorWithSpecialTerminator<PlayerCardInfo> playerCardInfos{"FF"};
    int8_t dealerPos = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS;
        return std::tuple{tableField("playerCardInfos", &M::playerCardInfos), tableField("dealerPos", &M::dealerPos)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_DEALBOARD : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_DEALBOARD>
{
    static constexpr uint32_t msgId = 0x1005;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_DEALBOARD";
    uint8_t numOfBoardCards = 0;
    bool runItTwiceMode = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_DEALBOARD;
        return std::tuple{tableField("numOfBoardCards", &M::numOfBoardCards),
                          tableField("runItTwiceMode", &M::runItTwiceMode)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_BEGINHAND : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_BEGINHAND>
{
    static constexpr uint32_t msgId = 0x1006;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_BEGINHAND";
    int8_t dealer = -1;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_BEGINHAND;
        return std::tuple{tableField("dealer", &M::dealer)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_ENDHAND : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_ENDHAND>
{
    static constexpr uint32_t msgId = 0x1007;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_ENDHAND";
    uint8_t handStatus = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_ENDHAND;
        return std::tuple{tableField("handStatus", &M::handStatus)};
    }
};

// A dealer text; a body may end after options.
struct Protocol_MSG_TABLE_SUBSCR_MESSAGE : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_MESSAGE>
{
    static constexpr uint32_t msgId = 0x1008;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_MESSAGE";
    WipedPString attach;
    uint16_t timerValue = 0;
    uint32_t options = 0;
    uint16_t cltMsgStrCode = 0;
    CommMsgBody clientMsg_txtEx;
    uint32_t BrandMask = 0x7FFFFFFF;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_MESSAGE;
        return std::tuple{tableField("attach", &M::attach), tableField("timerValue", &M::timerValue),
                          tableField("options", &M::options),
                          tableField("cltMsgStrCode", &M::cltMsgStrCode).endMark(),
                          tableField("clientMsg_txtEx", &M::clientMsg_txtEx), tableField("BrandMask", &M::BrandMask)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_NEWGAME : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_NEWGAME>
{
    static constexpr uint32_t msgId = 0x1009;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_NEWGAME";
    int32_t stakeSmall = 0;
    int32_t stakeBig = 0;
    int32_t ante = 0;
    uint8_t handType = 0;
    uint8_t isHiLo = 0;
    uint8_t potStruct = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_NEWGAME;
        return std::tuple{tableField("stakeSmall", &M::stakeSmall), tableField("stakeBig", &M::stakeBig),
                          tableField("ante", &M::ante),           tableField("handType", &M::handType),
                          tableField("isHiLo", &M::isHiLo),       tableField("potStruct", &M::potStruct)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_MESSAGE2 : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_MESSAGE2>
{
    static constexpr uint32_t msgId = 0x1010;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_MESSAGE2";
    WipedPString attach;
    uint16_t timerValue = 0;
    uint32_t flags = 0;
    uint32_t site = 0;
    uint32_t BrandMask = 0x7FFFFFFF;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_MESSAGE2;
        return std::tuple{tableField("attach", &M::attach), tableField("timerValue", &M::timerValue),
                          tableField("flags", &M::flags), tableField("site", &M::site),
                          tableField("BrandMask", &M::BrandMask)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>
{
    static constexpr uint32_t msgId = 0x1011;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_I18N_MESSAGE";
    I18nPString i18nString;
    uint16_t timerValue = 0;
    uint32_t flags = 0;
    uint32_t chatItemId = 0;
    uint32_t brandMask = 0x7FFFFFFF;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE;
        return std::tuple{tableField("i18nString", &M::i18nString), tableField("timerValue", &M::timerValue),
                          tableField("flags", &M::flags), tableField("chatItemId", &M::chatItemId),
                          tableField("brandMask", &M::brandMask)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE>
{
    static constexpr uint32_t msgId = 0x1012;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_CHAT_BUBBLE";
    int8_t seat = -1;
    WipedPString chat;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE;
        return std::tuple{tableField("seat", &M::seat), tableField("chat", &M::chat)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE>
{
    static constexpr uint32_t msgId = 0x1013;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE";
    bool pause = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE;
        return std::tuple{tableField("pause", &M::pause)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT>
{
    static constexpr uint32_t msgId = 0x1014;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_ACTIVESEAT";
    int8_t seat = -1;
    uint8_t isBlindOrAnte = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT;
        return std::tuple{tableField("seat", &M::seat), tableField("isBlindOrAnte", &M::isBlindOrAnte)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT>
{
    static constexpr uint32_t msgId = 0x1015;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_DEALBOARD_RIT";
    uint8_t boardNumber = 0;
    uint8_t numCardsDealt = 0;
    uint8_t numBoardCards = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT;
        return std::tuple{tableField("boardNumber", &M::boardNumber), tableField("numCardsDealt", &M::numCardsDealt),
                          tableField("numBoardCards", &M::numBoardCards)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE>
{
    static constexpr uint32_t msgId = 0x1016;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE";
    uint8_t start = 0;
    uint32_t delayedSec = 0;
    bool forceClose = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE;
        return std::tuple{tableField("start", &M::start), tableField("delayedSec", &M::delayedSec),
                          tableField("forceClose", &M::forceClose)};
    }
};

// A power card was played: powerAttr holds the effect, read by powerId.
struct Protocol_MSG_TABLE_SUBSCR_POWER_PLAY : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>
{
    static constexpr uint32_t msgId = 0x5501;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_POWER_PLAY";
    int32_t powerId = 0;
    PowerBaseAttr baseAttr;
    CommMsgBody powerAttr;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_POWER_PLAY;
        return std::tuple{tableField("powerId", &M::powerId), tableField("baseAttr", &M::baseAttr),
                          tableField("powerAttr", &M::powerAttr)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>
{
    static constexpr uint32_t msgId = 0x1021;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_POT_DISTRIBUTION";
    uint8_t potNo = 0;
    int64_t startAmount = 0;
    int64_t endAmount = 0;
    std::vector<uint8_t> playersInPot;
    std::vector<PotWinner> winners;
    uint8_t boardNo = 0;
    bool isLoHand = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION;
        return std::tuple{tableField("potNo", &M::potNo),
                          tableField("startAmount", &M::startAmount),
                          tableField("endAmount", &M::endAmount),
                          tableField("playersInPot", &M::playersInPot).count<uint8_t>(),
                          tableField("winners", &M::winners).count<uint8_t>(),
                          tableField("boardNo", &M::boardNo),
                          tableField("isLoHand", &M::isLoHand)};
    }
};

struct Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST : Atf::ThinMessage<Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST>
{
    static constexpr uint32_t msgId = 0x101D;
    static constexpr const char* msgName = "MSG_TABLE_USER_MINI_CHAT_BROADCAST";
    int8_t seat = 0;
    int16_t textId = 0;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST;
        return std::tuple{tableField("seat", &M::seat), tableField("textId", &M::textId)};
    }
};

struct Protocol_MSG_TABLE_SUBSCR_ANIMATION : Atf::ThinMessage<Protocol_MSG_TABLE_SUBSCR_ANIMATION>
{
    static constexpr uint32_t msgId = 0x101F;
    static constexpr const char* msgName = "MSG_TABLE_SUBSCR_ANIMATION";
    WipedPString userId;
    uint8_t seat = 0;
    uint32_t animationTypeId = 0;
    CommMsgBody extraInfo;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_TABLE_SUBSCR_ANIMATION;
        return std::tuple{tableField("userId", &M::userId), tableField("seat", &M::seat),
                          tableField("animationTypeId", &M::animationTypeId), tableField("extraInfo", &M::extraInfo)};
    }
};

// The power-card effect payloads.

struct IndexedPlayerCard : Atf::ThinStruct<IndexedPlayerCard>
{
    uint8_t player = 0;
    uint8_t cardIndex = 0;
    char suit = '0';
    uint8_t rank = 0;

    static constexpr auto atfFields()
    {
        using M = IndexedPlayerCard;
        return std::tuple{tableField("player", &M::player), tableField("cardIndex", &M::cardIndex),
                          tableField("suit", &M::suit), tableField("rank", &M::rank)};
    }
};

struct IndexedPlayerCards : Atf::ThinStruct<IndexedPlayerCards>
{
    std::vector<IndexedPlayerCard> cards;

    static constexpr auto atfFields()
    {
        using M = IndexedPlayerCards;
        return std::tuple{tableField("cards", &M::cards)};
    }
};

struct BoardCardNumber : Atf::ThinStruct<BoardCardNumber>
{
    CardPosition c;

    static constexpr auto atfFields()
    {
        using M = BoardCardNumber;
        return std::tuple{tableField("c", &M::c)};
    }
};

struct CardDiscardStep : Atf::ThinStruct<CardDiscardStep>
{
    bool startOrEnd = false;
    uint8_t numCards = 0;
    bool discarded = false;

    static constexpr auto atfFields()
    {
        using M = CardDiscardStep;
        return std::tuple{tableField("startOrEnd", &M::startOrEnd), tableField("numCards", &M::numCards),
                          tableField("discarded", &M::discarded)};
    }
};

struct CardChoiceStep : Atf::ThinStruct<CardChoiceStep>
{
    bool startOrEnd = false;
    std::vector<Card> cards;
    Card chosenCard;

    static constexpr auto atfFields()
    {
        using M = CardChoiceStep;
        return std::tuple{tableField("startOrEnd", &M::startOrEnd), tableField("cards", &M::cards).count<uint8_t>(),
                          tableField("chosenCard", &M::chosenCard)};
    }
};

struct PowerCopyResult : Atf::ThinStruct<PowerCopyResult>
{
    uint8_t toSlotIndex = 0;
    int32_t powerIdCopied = 0;
    uint32_t newPowerState = 0;
    int32_t newPowerCost = 0;

    static constexpr auto atfFields()
    {
        using M = PowerCopyResult;
        return std::tuple{tableField("toSlotIndex", &M::toSlotIndex), tableField("powerIdCopied", &M::powerIdCopied),
                          tableField("newPowerState", &M::newPowerState),
                          tableField("newPowerCost", &M::newPowerCost)};
    }
};

struct EffectPhase : Atf::ThinStruct<EffectPhase>
{
    bool startOrEnd = false;

    static constexpr auto atfFields()
    {
        using M = EffectPhase;
        return std::tuple{tableField("startOrEnd", &M::startOrEnd)};
    }
};

struct CardSenseResult : Atf::ThinStruct<CardSenseResult>
{
    uint8_t player = 0;
    uint8_t NumCards = 0;
    bool isFirstEffect = false;
    std::vector<Card> sensedCardIndexes;

    static constexpr auto atfFields()
    {
        using M = CardSenseResult;
        return std::tuple{tableField("player", &M::player), tableField("NumCards", &M::NumCards),
                          tableField("isFirstEffect", &M::isFirstEffect),
                          tableField("sensedCardIndexes", &M::sensedCardIndexes).count<uint8_t>()};
    }
};

struct PositionedCards : Atf::ThinStruct<PositionedCards>
{
    std::vector<PositionedCard> cardIndexes;

    static constexpr auto atfFields()
    {
        using M = PositionedCards;
        return std::tuple{tableField("cardIndexes", &M::cardIndexes).count<uint8_t>()};
    }
};

struct ManaDrainResult : Atf::ThinStruct<ManaDrainResult>
{
    int8_t fromPlayer = 0;
    int8_t toPlayer = 0;
    int64_t originManaTo = 0;
    int64_t origManaFrom = 0;
    int64_t amountDrained = 0;
    int64_t amountReceived = 0;

    static constexpr auto atfFields()
    {
        using M = ManaDrainResult;
        return std::tuple{tableField("fromPlayer", &M::fromPlayer),       tableField("toPlayer", &M::toPlayer),
                          tableField("originManaTo", &M::originManaTo),   tableField("origManaFrom", &M::origManaFrom),
                          tableField("amountDrained", &M::amountDrained),
                          tableField("amountReceived", &M::amountReceived)};
    }
};

struct BoardLayoutCards : Atf::ThinStruct<BoardLayoutCards>
{
    uint8_t boardWidth = 0;
    std::vector<NestedBoardCard> cards;

    static constexpr auto atfFields()
    {
        using M = BoardLayoutCards;
        return std::tuple{tableField("boardWidth", &M::boardWidth), tableField("cards", &M::cards).count<uint8_t>()};
    }
};

// The inline twin of NestedBoardCard.
struct FlatBoardCard : Atf::ThinStruct<FlatBoardCard>
{
    PlayerOrBoardCard c;

    static constexpr auto atfFields()
    {
        using M = FlatBoardCard;
        return std::tuple{tableField("c", &M::c)};
    }
};

struct ChipsReturn : Atf::ThinStruct<ChipsReturn, Atf::NestedBody>
{
    uint8_t seat = 0;
    int64_t chipsReturned = 0;
    int64_t chipsRemaining = 0;
    int64_t newBalance = 0;

    static constexpr auto atfFields()
    {
        using M = ChipsReturn;
        return std::tuple{tableField("seat", &M::seat), tableField("chipsReturned", &M::chipsReturned),
                          tableField("chipsRemaining", &M::chipsRemaining), tableField("newBalance", &M::newBalance)};
    }
};

struct ChipsReturnList : Atf::ThinStruct<ChipsReturnList>
{
    std::vector<ChipsReturn> players;

    static constexpr auto atfFields()
    {
        using M = ChipsReturnList;
        return std::tuple{tableField("players", &M::players).count<uint8_t>()};
    }
};

struct MintResult : Atf::ThinStruct<MintResult>
{
    int64_t chipsMinted = 0;
    int64_t betAmountAfterMint = 0;

    static constexpr auto atfFields()
    {
        using M = MintResult;
        return std::tuple{tableField("chipsMinted", &M::chipsMinted),
                          tableField("betAmountAfterMint", &M::betAmountAfterMint)};
    }
};

struct ChaosCard : Atf::ThinStruct<ChaosCard, Atf::NestedBody>
{
    Card card;
    uint8_t boardNo = 0;
    uint8_t cardPos = 0;
    bool isBlocked = false;

    static constexpr auto atfFields()
    {
        using M = ChaosCard;
        return std::tuple{tableField("card", &M::card), tableField("boardNo", &M::boardNo),
                          tableField("cardPos", &M::cardPos), tableField("isBlocked", &M::isBlocked)};
    }
};

struct ChaosCards : Atf::ThinStruct<ChaosCards>
{
    std::vector<ChaosCard> chaos;

    static constexpr auto atfFields()
    {
        using M = ChaosCards;
        return std::tuple{tableField("chaos", &M::chaos).count<uint8_t>()};
    }
};

struct PowerCardsDealt : Atf::ThinStruct<PowerCardsDealt>
{
    uint8_t player = 0;
    int32_t numPowerCardsBeforeDealt = 0;
    int32_t numPowerCardsDealt = 0;

    static constexpr auto atfFields()
    {
        using M = PowerCardsDealt;
        return std::tuple{tableField("player", &M::player),
                          tableField("numPowerCardsBeforeDealt", &M::numPowerCardsBeforeDealt),
                          tableField("numPowerCardsDealt", &M::numPowerCardsDealt)};
    }
};

// One event of a table; action is a plain number here, not a character.
struct TableEventRecord : Atf::ThinStruct<TableEventRecord>
{
    uint32_t clentOrdinal = 0;
    uint64_t handId = 0;
    int16_t eventCode = 0;
    int8_t seat = -1;
    int8_t action = 0;
    uint32_t amount = 0;
    WipedPString user;
    WipedPString content;
    int32_t amount2 = 0;
    CommMsgBody msgClientExtra;
    uint32_t timestamp = 0;
    uint32_t eventSeqId = 0;
    uint32_t brandMask = 0x7FFFFFFF;

    static constexpr auto atfFields()
    {
        using M = TableEventRecord;
        return std::tuple{tableField("clentOrdinal", &M::clentOrdinal),
                          tableField("handId", &M::handId),
                          tableField("eventCode", &M::eventCode),
                          tableField("seat", &M::seat),
                          tableField("action", &M::action),
                          tableField("amount", &M::amount),
                          tableField("user", &M::user),
                          tableField("content", &M::content),
                          tableField("amount2", &M::amount2),
                          tableField("msgClientExtra", &M::msgClientExtra),
                          tableField("timestamp", &M::timestamp),
                          tableField("eventSeqId", &M::eventSeqId),
                          tableField("brandMask", &M::brandMask)};
    }
};
}

extern template struct Atf::ThinStruct<TableClientProtocols::PotWinner, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerBaseAttr, Atf::NestedBodyWithDefault>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MOVETOPOT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ACTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALBOARD>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_BEGINHAND>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ENDHAND>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MESSAGE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_NEWGAME>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_MESSAGE2>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_I18N_MESSAGE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_SET_RECORDING_PAUSE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DEALBOARD_RIT>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_DELAYED_TABLECLOSE>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_POWER_PLAY>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_USER_MINI_CHAT_BROADCAST>;
extern template struct Atf::ThinMessage<TableClientProtocols::Protocol_MSG_TABLE_SUBSCR_ANIMATION>;
extern template struct Atf::ThinStruct<TableClientProtocols::IndexedPlayerCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::IndexedPlayerCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::BoardCardNumber>;
extern template struct Atf::ThinStruct<TableClientProtocols::CardDiscardStep>;
extern template struct Atf::ThinStruct<TableClientProtocols::CardChoiceStep>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerCopyResult>;
extern template struct Atf::ThinStruct<TableClientProtocols::EffectPhase>;
extern template struct Atf::ThinStruct<TableClientProtocols::CardSenseResult>;
extern template struct Atf::ThinStruct<TableClientProtocols::PositionedCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::ManaDrainResult>;
extern template struct Atf::ThinStruct<TableClientProtocols::BoardLayoutCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::FlatBoardCard>;
extern template struct Atf::ThinStruct<TableClientProtocols::ChipsReturn, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::ChipsReturnList>;
extern template struct Atf::ThinStruct<TableClientProtocols::MintResult>;
extern template struct Atf::ThinStruct<TableClientProtocols::ChaosCard, Atf::NestedBody>;
extern template struct Atf::ThinStruct<TableClientProtocols::ChaosCards>;
extern template struct Atf::ThinStruct<TableClientProtocols::PowerCardsDealt>;
extern template struct Atf::ThinStruct<TableClientProtocols::TableEventRecord>;

#endif
