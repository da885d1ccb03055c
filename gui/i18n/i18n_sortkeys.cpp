#include "gui/i18n/i18n_sortkeys.h"

#include <iterator>

namespace {
constexpr uint32_t rankShift = 16;
constexpr uint32_t unrankedBit = 0x80000000u;

// Game types in the order the lobby shows them; the rank is the position + 1.
constexpr uint32_t gameTypesInOrder[] = {
    2,   // Hold'em
    4,   // Omaha
    3,   // 5 Card Omaha
    11,  // Courchevel
    7,   // Stud
    8,   // Razz
    5,   // 5 Card Draw
    6,   // 2-7 Single Draw
    9,   // 2-7 Triple Draw
    10,  // A-5 Triple Draw
    100, // HOSE
    101, // HORSE
    103, // mixed Hold'em
    104, // mixed Omaha hi-lo
    108, // mixed Omaha
    105, // pot-limit Hold'em and Omaha
    107, // no-limit Hold'em and pot-limit Omaha
    102, // 8-Game
    106, // Triple Stud
    1,   // Badugi
};

// Limit types in order: no limit, pot limit, fixed limit, pot limit before the
// flop, type 100.
constexpr uint32_t limitTypesInOrder[] = {3, 2, 1, 4, 100};

// Position + 1 of value in the list, 0 when absent.
template <size_t N>
uint32_t rankIn(const uint32_t (&order)[N], uint32_t value) {
  for (size_t i = 0; i < N; ++i)
    if (order[i] == value)
      return static_cast<uint32_t>(i + 1);
  return 0;
}

uint32_t rankedKey(uint32_t rank, uint32_t low) {
  return rank ? (rank << rankShift) + low : low | unrankedBit;
}
} // namespace

uint32_t gameTypeSortKey(uint32_t gameType, uint8_t hiLo) {
  return rankedKey(rankIn(gameTypesInOrder, gameType), hiLo + 2 * gameType);
}

uint32_t limitTypeSortKey(uint32_t limitType) {
  return rankedKey(rankIn(limitTypesInOrder, limitType), limitType);
}

int32_t limitTypeOrder(int32_t limitType) {
  static constexpr int32_t orders[] = {3, 2, 1, 4}; // of limit types 1..4
  if (limitType < 1 || limitType > static_cast<int32_t>(std::size(orders)))
    return 10;
  return orders[limitType - 1];
}

uint32_t sortKeyNineFirst(uint32_t code) {
  return code == 9 ? 0x10009u : (code & 0xFFFFu) ^ 0x8000FFFFu;
}

uint32_t sortWeightOfCode(int32_t code) {
  static constexpr uint32_t weights[] = {256, 0, 16, 0, 1}; // of codes 2..6
  if (code < 2 || code > 6)
    return 0;
  return weights[code - 2];
}
