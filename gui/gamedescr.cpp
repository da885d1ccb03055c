#include "gui/gamedescr.h"

GameDescr::GameDescr(uint32_t game_, uint32_t limit_, bool hiLo_, bool playMoney_, uint8_t maxPerTable_,
                     int16_t variantCode_, const char* currencyCode)
    : game(game_), limit(limit_), hiLo(hiLo_), playMoney(playMoney_), maxPerTable(maxPerTable_),
      variantCode(variantCode_), currency(currencyCode)
{
}
