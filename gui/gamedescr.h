#ifndef gui_gamedescr_h_included
#define gui_gamedescr_h_included

#include <cstdint>

#include "gui/i18n/i18n_curr.h"

// What is played somewhere in the lobby, independently of the concrete table or
// tournament: the game, the betting limit, play money or the currency, the
// seats per table.
class GameDescr {
public:
  // Everything zero, the currency of an empty code.
  GameDescr() = default;
  GameDescr(uint32_t game, uint32_t limit, bool hiLo, bool playMoney,
            uint8_t maxPerTable, int16_t variantCode, const char *currencyCode);
  GameDescr(const GameDescr &) = default;
  GameDescr &operator=(const GameDescr &) = default;
  virtual ~GameDescr() = default;

  uint32_t game = 0;  // game-type code, 0..255
  uint32_t limit = 0; // betting-limit code, 0..255
  bool hiLo = false;
  bool playMoney = false; // the money kind
  uint8_t maxPerTable = 0;
  int16_t variantCode = 0;
  PCurrency currency{""};
};

#endif
