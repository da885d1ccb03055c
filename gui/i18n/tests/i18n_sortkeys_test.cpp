#include "gui/i18n/i18n_sortkeys.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct GameKeyCase {
  uint32_t gameType;
  uint8_t hiLo;
  uint32_t key;
};

class GameTypeKeys : public testing::TestWithParam<GameKeyCase> {};

TEST_P(GameTypeKeys, RankInTheHighHalfAndTheTypeWithItsHiLoInTheLow) {
  EXPECT_EQ(gameTypeSortKey(GetParam().gameType, GetParam().hiLo),
            GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameTypeKeys,
    testing::Values(GameKeyCase{2, 0, 0x10004}, GameKeyCase{2, 1, 0x10005},
                    GameKeyCase{4, 0, 0x20008}, GameKeyCase{11, 0, 0x40016},
                    GameKeyCase{100, 1, 0xB00C9}, GameKeyCase{106, 0, 0x1300D4},
                    GameKeyCase{1, 0, 0x140002}, GameKeyCase{50, 0, 0x80000064},
                    GameKeyCase{0, 1, 0x80000001}));

TEST(SortKeys, GamesSortForThePlayerAndUnknownTypesAfterBadugi) {
  const std::vector<uint32_t> shown = {2,   4,   3,   11,  7,   8,   5,
                                       6,   9,   10,  100, 101, 103, 104,
                                       108, 105, 107, 102, 106, 1};
  std::vector<uint32_t> types = {50,  1,   106, 102, 107, 105, 108,
                                 104, 103, 101, 100, 10,  9,   6,
                                 5,   8,   7,   11,  3,   4,   2};
  std::stable_sort(types.begin(), types.end(), [](uint32_t a, uint32_t b) {
    return gameTypeSortKey(a, 0) < gameTypeSortKey(b, 0);
  });
  std::vector<uint32_t> expected = shown;
  expected.push_back(50);
  EXPECT_EQ(types, expected);
  EXPECT_LT(gameTypeSortKey(2, 1), gameTypeSortKey(4, 0))
      << "the hi-lo form stays with its game";
}

TEST(SortKeys, LimitTypesRankNoLimitFirstAndOthersLast) {
  EXPECT_EQ(limitTypeSortKey(3), 0x10003u);
  EXPECT_EQ(limitTypeSortKey(2), 0x20002u);
  EXPECT_EQ(limitTypeSortKey(1), 0x30001u);
  EXPECT_EQ(limitTypeSortKey(4), 0x40004u);
  EXPECT_EQ(limitTypeSortKey(100), 0x50064u);
  EXPECT_EQ(limitTypeSortKey(7), 0x80000007u);
  EXPECT_EQ(limitTypeSortKey(0), 0x80000000u);
}

TEST(SortKeys, LimitTypeOrderMapsTheFourTypesAndTenForOthers) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1, 3}, {2, 2}, {3, 1}, {4, 4}, {0, 10}, {5, 10}, {-1, 10}, {100, 10}};
  for (const auto &[type, order] : cases)
    EXPECT_EQ(limitTypeOrder(type), order) << "type " << type;
}

TEST(SortKeys, NineComesFirstThenTheOtherCodesDecreasing) {
  EXPECT_EQ(sortKeyNineFirst(9), 0x10009u);
  EXPECT_EQ(sortKeyNineFirst(0), 0x8000FFFFu);
  EXPECT_EQ(sortKeyNineFirst(0x12345), 0x8000FFFFu ^ 0x2345u)
      << "only the low 16 bits count";
  std::vector<uint32_t> codes = {1, 9, 3, 10, 0, 2};
  std::sort(codes.begin(), codes.end(), [](uint32_t a, uint32_t b) {
    return sortKeyNineFirst(a) < sortKeyNineFirst(b);
  });
  EXPECT_EQ(codes, (std::vector<uint32_t>{9, 10, 3, 2, 1, 0}));
}

TEST(SortKeys, CodeWeightsPutThreeFiveAndOutsidersFirstThenSixFourTwo) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {2, 256}, {3, 0}, {4, 16}, {5, 0}, {6, 1}, {1, 0}, {7, 0}, {-2, 0}};
  for (const auto &[code, weight] : cases)
    EXPECT_EQ(sortWeightOfCode(code), weight) << "code " << code;
}
} // namespace
