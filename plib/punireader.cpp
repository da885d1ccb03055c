#include "plib/punireader.h"

#include <cstdint>
#include <cstring>

#include "plib/pstream.h"

int PUniReader::getChar()
{
    size_t size = pushedBack.size();
    if (size >= sizeof(uint16_t)) {
        uint16_t unit;
        memcpy(&unit, pushedBack.ptr() + size - sizeof(unit), sizeof(unit));
        pushedBack.cut(size - sizeof(unit));
        return unit;
    }
    uint16_t unit;
    if (in->read(&unit, 1) == 0)
        return -1;
    return unit;
}

void PUniReader::ungetChar(int unit)
{
    if (unit < 0)
        return;
    uint16_t u = static_cast<uint16_t>(unit);
    memcpy(pushedBack._realloc(sizeof(u)), &u, sizeof(u));
}
