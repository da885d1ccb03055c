#include "gui/drawhistory.h"

#include <algorithm>

#include "plib/perror.h"

namespace
{
const char* const sourceName = "gui/DrawHistory.cpp";

// Calls visit(i, j) for the i-th set bit j of the round's mask; false when a bit names a position at
// or above the card count or there are more set bits than stored cards.
template <class Visit>
bool walkRound(const DrawRound& round, size_t cardCount, Visit&& visit)
{
    size_t i = 0;
    for (size_t j = 0; j < 8; ++j) {
        if (!(round.mask & (1u << j)))
            continue;
        if (j >= cardCount || i >= round.cards.size())
            return false;
        visit(i, j);
        ++i;
    }
    return true;
}

size_t checkedCount(const DrawHistory& history)
{
    if (history.cardCount > DrawHistory::maxCards)
        throw PAssert("", sourceName, __LINE__);
    return history.cardCount;
}

size_t setBits(uint8_t mask)
{
    return static_cast<size_t>(__builtin_popcount(mask));
}
}

size_t drawHandAfterRound(const DrawHistory& history, size_t round, DrawCard* out)
{
    if (round > history.rounds.size())
        return 0;
    const size_t count = checkedCount(history);
    std::copy_n(history.currentCards, count, out);
    for (size_t k = history.rounds.size(); k > round; --k) {
        const DrawRound& played = history.rounds[k - 1];
        if (!walkRound(played, count, [&](size_t i, size_t j) { out[j] = played.cards[i]; }))
            return 0;
    }
    return count;
}

size_t drawCardsReceivedInRound(const DrawHistory& history, size_t round, DrawCard* out)
{
    if (round > history.rounds.size())
        return 0;
    const size_t count = checkedCount(history);
    DrawCard work[DrawHistory::maxCards];
    std::copy_n(history.currentCards, count, work);
    for (size_t k = history.rounds.size(); k >= 1; --k) {
        const DrawRound& played = history.rounds[k - 1];
        const bool consistent = walkRound(played, count, [&](size_t i, size_t j) {
            out[i] = work[j];
            work[j] = played.cards[i];
        });
        if (!consistent)
            return 0;
        if (k == round)
            return setBits(played.mask);
    }
    std::copy_n(work, count, out);
    return count;
}

size_t drawCardsDiscardedInRound(const DrawHistory& history, size_t round, DrawCard* out)
{
    if (round == 0 || round > history.rounds.size())
        return 0;
    const std::vector<DrawCard>& cards = history.rounds[round - 1].cards;
    if (cards.size() > DrawHistory::maxCards)
        return 0;
    std::copy(cards.begin(), cards.end(), out);
    return cards.size();
}
