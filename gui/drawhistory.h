#ifndef gui_drawhistory_h_included
#define gui_drawhistory_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

// A card as the table protocol reports it in draw exchanges: both parts are copied unchanged.
struct DrawCard
{
    uint32_t value = 0;
    uint8_t byte = 0;

    bool operator==(const DrawCard&) const = default;
};

// One draw round: bit i of the mask set = the card at position i was exchanged; the cards that
// were at those positions before, in ascending position order.
struct DrawRound
{
    uint8_t mask = 0;
    std::vector<DrawCard> cards;
};

// A hand of a draw game: the cards held now and every draw round in order of play, as the table
// server reported the exchanges.
struct DrawHistory
{
    static constexpr size_t maxCards = 7;

    uint8_t cardCount = 0;
    uint64_t handId = 0;
    DrawCard currentCards[maxCards];
    std::vector<DrawRound> rounds;
};

// Rounds count from 1; round 0 is the hand as dealt. Each out array holds at least maxCards cards.
// A round beyond the last one, or a record whose rounds name a position at or above the card
// count or more set bits than stored cards, gives 0.

// The hand after round r (r = 0: as dealt); the card count. PAssert for a card count above maxCards.
size_t drawHandAfterRound(const DrawHistory& history, size_t round, DrawCard* out);
// r = 0: the hand as dealt, the card count; else the cards that came in at round r in ascending
// position order, their number. PAssert for a card count above maxCards.
size_t drawCardsReceivedInRound(const DrawHistory& history, size_t round, DrawCard* out);
// The cards given away at round r; 0 for round 0, and for a round storing more than maxCards.
size_t drawCardsDiscardedInRound(const DrawHistory& history, size_t round, DrawCard* out);

#endif
