#include "protocols/thinatfuserdefstructs.h"

#include "plib/pnumber.h"

namespace Atf
{
void checkTerminatorText(const char* text)
{
    PASSERT(text && *text && !strchr(text, ','));
}

void decodeTerminator(const char* text, PBlock& out)
{
    for (const char* c = text; *c; c += 2)
    {
        const int high = p_hexDigit(c[0]);
        PASSERT(high >= 0 && c[1]);
        const int low = p_hexDigit(c[1]);
        PASSERT(low >= 0);
        *out._realloc(1) = static_cast<uint8_t>(high << 4 | low);
    }
}

namespace detail
{
void throwVectorTooBig(const char* name, uint64_t count, size_t maxSize)
{
    PString text(name);
    text.append(" vector size is too big: sz=").appendUint64(count).append(", maxsize=").appendUint64(maxSize);
    throw PParserError(text.c_str());
}

void throwVectorTooBig(const char* name, size_t maxSize)
{
    PString text(name);
    text.append(" vector size is too big: maxsize=").appendUint64(maxSize);
    throw PParserError(text.c_str());
}
}
}
