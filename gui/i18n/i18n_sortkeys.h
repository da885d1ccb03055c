#ifndef gui_i18n_i18n_sortkeys_h_included
#define gui_i18n_i18n_sortkeys_h_included

#include <cstdint>

// Keys that order games for the player rather than by number: Hold'em first,
// then the Omaha, stud, draw and mixed games, Badugi last; no-limit before
// pot-limit before fixed-limit. Callers compare the keys as unsigned numbers,
// smaller first, and fall back to other fields on equal keys.

// Group rank x 65,536 + (hiLo + 2 x game type); a type without a rank gets bit
// 31, after all others.
uint32_t gameTypeSortKey(uint32_t gameType, uint8_t hiLo);
// Rank x 65,536 + limit type; a type without a rank gets bit 31.
uint32_t limitTypeSortKey(uint32_t limitType);
// Fixed limit 3, pot limit 2, no limit 1, pot limit before the flop 4; anything
// else 10.
int32_t limitTypeOrder(int32_t limitType);
// Code 9 first, then the other codes in decreasing order.
uint32_t sortKeyNineFirst(uint32_t code);
// Codes 3, 5 and every code outside 2..6 first, then 6, then 4, then 2.
uint32_t sortWeightOfCode(int32_t code);

#endif
