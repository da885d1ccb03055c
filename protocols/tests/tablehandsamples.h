#ifndef protocols_tests_tablehandsamples_h_included
#define protocols_tests_tablehandsamples_h_included

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocols/viruv/tableclientprotocols_thin_subscr.h"

// The hand events of one table as they travel: each a (UINT32 id, nested body) attachment of one
// update body. Used by the tests and the benchmark alike.
namespace tablehandsamples
{
using namespace TableClientProtocols;

inline SeatAmount seatAmount(int8_t seat, uint32_t amount)
{
    SeatAmount s;
    s.seat = seat;
    s.amount = amount;
    return s;
}

inline PotWinner potWinner(uint8_t seat, int64_t amount)
{
    PotWinner w;
    w.seat = seat;
    w.winningAmount = amount;
    w.handRank = 2;
    w.kickerRanks = {13, 9};
    NestedBoardCard c;
    c.c.playerOrboard = 1;
    c.c.card.suit = 's';
    c.c.card.rank = 14;
    w.winningCards = {c};
    return w;
}

class SyntheticHands
{
public:
    // Appends message as the next attachment; check() of its index parses it back and compares.
    template <class M>
    void add(M message)
    {
        auto kept = std::make_shared<M>(std::move(message));
        CommMsgBody attachment;
        kept->composeMsg(attachment);
        updates.composeUINT32(M::msgId).composeMsgBody(attachment);
        names.push_back(M::msgName);
        checks.push_back([kept](CommMsgParser& parser) {
            M back;
            back.parseMsg(parser);
            return back.equals(*kept);
        });
    }

    // One hand of two players: new game, begin, deal, active seat, action, chips to the pot, board,
    // a pot shared by two winners, chips from the pot, end, a dealer text, a chat bubble, a power play.
    void addHand(uint32_t handNumber)
    {
        Protocol_MSG_TABLE_SUBSCR_NEWGAME newGame;
        newGame.stakeSmall = 1;
        newGame.stakeBig = 2;
        newGame.handType = 1;
        add(std::move(newGame));
        Protocol_MSG_TABLE_SUBSCR_BEGINHAND begin;
        begin.dealer = static_cast<int8_t>(handNumber % 6);
        add(std::move(begin));
        Protocol_MSG_TABLE_SUBSCR_DEALPLAYERCARDS deal;
        PlayerCardInfo first;
        first.seat = 1;
        first.numOfCards = 2;
        PlayerCardInfo second = first;
        second.seat = 4;
        deal.playerCardInfos.assign({first, second});
        deal.dealerPos = 2;
        add(std::move(deal));
        Protocol_MSG_TABLE_SUBSCR_ACTIVESEAT active;
        active.seat = 1;
        add(std::move(active));
        Protocol_MSG_TABLE_SUBSCR_ACTION action;
        action.seat = 1;
        action.action = 'B';
        action.amount = 100 + handNumber;
        add(std::move(action));
        const uint32_t bet = 100 + handNumber;
        Protocol_MSG_TABLE_SUBSCR_MOVETOPOT toPot;
        toPot.pots.assign({seatAmount(1, bet), seatAmount(4, bet)});
        add(std::move(toPot));
        Protocol_MSG_TABLE_SUBSCR_DEALBOARD board;
        board.numOfBoardCards = 3;
        add(std::move(board));
        Protocol_MSG_TABLE_SUBSCR_POT_DISTRIBUTION distribution;
        distribution.startAmount = 2 * bet;
        distribution.playersInPot = {1, 4};
        distribution.winners = {potWinner(1, bet), potWinner(4, bet)};
        add(std::move(distribution));
        Protocol_MSG_TABLE_SUBSCR_MOVEFROMPOT fromPot;
        fromPot.pots.assign({seatAmount(1, bet), seatAmount(4, bet)});
        add(std::move(fromPot));
        Protocol_MSG_TABLE_SUBSCR_ENDHAND end;
        end.handStatus = 1;
        add(std::move(end));
        Protocol_MSG_TABLE_SUBSCR_MESSAGE dealer;
        dealer.attach = "Split pot";
        dealer.timerValue = 3;
        add(std::move(dealer));
        Protocol_MSG_TABLE_SUBSCR_CHAT_BUBBLE chat;
        chat.seat = 4;
        chat.chat = "nh";
        add(std::move(chat));
        Protocol_MSG_TABLE_SUBSCR_POWER_PLAY power;
        power.powerId = 19;
        power.baseAttr.seat = 4;
        MintResult mint;
        mint.chipsMinted = 50;
        mint.betAmountAfterMint = 150;
        mint.composeMsg(power.powerAttr);
        add(std::move(power));
    }

    static constexpr size_t eventsPerHand = 13;

    CommMsgBody updates;
    std::vector<std::string> names;
    std::vector<std::function<bool(CommMsgParser&)>> checks;
};
}

#endif
