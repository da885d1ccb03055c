#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/drawhistory.h"
#include "plib/perror.h"

namespace
{
DrawCard card(char name)
{
    return DrawCard{static_cast<uint32_t>(name), static_cast<uint8_t>(name + 1)};
}

std::string namesOf(const DrawCard* cards, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>(cards[i].value));
        // Both parts of a card travel unchanged.
        if (cards[i].byte != static_cast<uint8_t>(cards[i].value + 1))
            out.push_back('?');
    }
    return out;
}

// A hand held now as `current`, with its rounds as (mask, cards given away).
DrawHistory historyOf(const std::string& current, const std::vector<std::pair<uint8_t, std::string>>& rounds)
{
    DrawHistory history;
    history.cardCount = static_cast<uint8_t>(current.size());
    history.handId = 77;
    for (size_t i = 0; i < current.size(); ++i)
        history.currentCards[i] = card(current[i]);
    for (const auto& [mask, cards] : rounds) {
        DrawRound round;
        round.mask = mask;
        for (char c : cards)
            round.cards.push_back(card(c));
        history.rounds.push_back(round);
    }
    return history;
}

struct QueryCase
{
    const char* name;
    std::string current;
    std::vector<std::pair<uint8_t, std::string>> rounds;
    size_t round;
    std::string hand;       // drawHandAfterRound; empty: 0
    std::string received;   // drawCardsReceivedInRound
    std::string discarded;  // drawCardsDiscardedInRound
};

class DrawQueries : public testing::TestWithParam<QueryCase>
{
};

// Five cards V W X Y Z now; round 1 exchanged positions 0 and 2 (A and B given away), round 2
// position 4 (C given away).
const std::string held = "VWXYZ";
const std::vector<std::pair<uint8_t, std::string>> oneRound = {{0b101, "AB"}};
const std::vector<std::pair<uint8_t, std::string>> twoRounds = {{0b101, "AB"}, {0b10000, "C"}};
}

TEST_P(DrawQueries, RebuildTheHandFromTheRecord)
{
    const QueryCase& c = GetParam();
    const DrawHistory history = historyOf(c.current, c.rounds);
    DrawCard out[DrawHistory::maxCards];
    size_t n = drawHandAfterRound(history, c.round, out);
    EXPECT_EQ(namesOf(out, n), c.hand);
    n = drawCardsReceivedInRound(history, c.round, out);
    EXPECT_EQ(namesOf(out, n), c.received);
    n = drawCardsDiscardedInRound(history, c.round, out);
    EXPECT_EQ(namesOf(out, n), c.discarded);
}

INSTANTIATE_TEST_SUITE_P(
    , DrawQueries,
    testing::Values(
        QueryCase{"OneRoundAsDealt", held, oneRound, 0, "AWBYZ", "AWBYZ", ""},
        QueryCase{"OneRoundAfterIt", held, oneRound, 1, "VWXYZ", "VX", "AB"},
        QueryCase{"TwoRoundsAsDealt", "VWXYD", twoRounds, 0, "AWBYC", "AWBYC", ""},
        QueryCase{"TwoRoundsAfterTheFirst", "VWXYD", twoRounds, 1, "VWXYC", "VX", "AB"},
        QueryCase{"TwoRoundsAfterTheSecond", "VWXYD", twoRounds, 2, "VWXYD", "D", "C"},
        QueryCase{"MaskZeroChangesNothing", held, {{0, ""}}, 0, "VWXYZ", "VWXYZ", ""},
        QueryCase{"MaskZeroHasNoCards", held, {{0, ""}}, 1, "VWXYZ", "", ""},
        QueryCase{"NoRoundsAsDealt", held, {}, 0, "VWXYZ", "VWXYZ", ""},
        QueryCase{"BeyondTheLastRound", held, oneRound, 2, "", "", ""},
        QueryCase{"NoRoundsBeyond", held, {}, 1, "", "", ""},
        QueryCase{"BitAtTheCardCount", held, {{0b100000, "A"}}, 0, "", "", ""},
        QueryCase{"BitAtTheCardCountInItsRound", held, {{0b100000, "A"}}, 1, "VWXYZ", "", "A"},
        QueryCase{"BitSevenOfAFullHand", "ABCDEFG", {{0b10000000, "H"}}, 0, "", "", ""},
        QueryCase{"MoreBitsThanCards", held, {{0b111, "AB"}}, 0, "", "", ""},
        QueryCase{"MoreBitsThanCardsInItsRound", held, {{0b111, "AB"}}, 1, "VWXYZ", "", "AB"},
        QueryCase{"LaterBadRoundSpoilsEarlierRounds", held, {{0b1, "A"}, {0b1000000, "B"}}, 1, "", "", "A"},
        QueryCase{"MoreCardsThanBitsUsesTheFirst", held, {{0b10, "ABC"}}, 0, "VAXYZ", "VAXYZ", ""},
        QueryCase{"MoreCardsThanBitsInItsRound", held, {{0b10, "ABC"}}, 1, "VWXYZ", "W", "ABC"},
        QueryCase{"SevenCards", "ABCDEFG", {{0b1000001, "HI"}}, 0, "HBCDEFI", "HBCDEFI", ""}),
    [](const testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(DrawHistoryRecord, StoredCardsBeyondAHandAreNoDiscard)
{
    const DrawHistory history = historyOf(held, {{0b1, "ABCDEFGH"}});
    DrawCard out[DrawHistory::maxCards];
    EXPECT_EQ(drawCardsDiscardedInRound(history, 1, out), 0u);
}

TEST(DrawHistoryRecord, CardCountAboveSevenIsAnAssertion)
{
    DrawHistory history = historyOf(held, {});
    history.cardCount = 8;
    DrawCard out[DrawHistory::maxCards];
    EXPECT_THROW(drawHandAfterRound(history, 0, out), PAssert);
    EXPECT_THROW(drawCardsReceivedInRound(history, 0, out), PAssert);
    // A round beyond the last one answers before the count is looked at.
    EXPECT_EQ(drawCardsReceivedInRound(history, 1, out), 0u);
}
