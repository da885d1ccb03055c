#include "gui/str_utils.h"

#include <cstring>

#include "plib/perror.h"

bool suffixOrderLess(const char* a, const char* b)
{
    if (!a || !b)
        throw PAssert("", "gui/str_utils", 151);
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    const char* pa = a + lengthA;
    const char* pb = b + lengthB;
    while (pa > a && pb > b) {
        const auto ca = static_cast<int8_t>(*--pa);
        const auto cb = static_cast<int8_t>(*--pb);
        if (ca != cb)
            return ca < cb;
    }
    return lengthA < lengthB;
}
