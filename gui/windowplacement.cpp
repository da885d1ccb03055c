#include "gui/windowplacement.h"

#include <cstddef>

namespace
{
constexpr uint32_t hiddenShowState = 0xACACACAC;

// 0..15 for an upper-case hexadecimal digit, else -1 (lower case ends a placement).
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads up to count bytes as digit pairs from text; the number read. text moves past them.
size_t readBytes(const char*& text, uint8_t* out, size_t count)
{
    size_t n = 0;
    for (; n < count; ++n) {
        const int high = digitValue(text[0]);
        const int low = high < 0 ? -1 : digitValue(text[1]);
        if (low < 0)
            break;
        out[n] = static_cast<uint8_t>((high << 4) | low);
        text += 2;
    }
    return n;
}

int16_t littleEndian16(const uint8_t* bytes)
{
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}
}

bool parsePlacement(const char* placement, PlacementRect& out)
{
    out = PlacementRect();
    if (!placement)
        return false;
    const char* text = placement;
    uint8_t frame[8];
    if (readBytes(text, frame, sizeof frame) < sizeof frame)
        return false;
    out.top = littleEndian16(frame);
    out.left = littleEndian16(frame + 2);
    out.bottom = littleEndian16(frame + 4);
    out.right = littleEndian16(frame + 6);
    uint8_t state[4];
    if (readBytes(text, state, sizeof state) < sizeof state)
        return true;
    const uint32_t value = state[0] | (state[1] << 8) | (state[2] << 16) | (static_cast<uint32_t>(state[3]) << 24);
    return value != hiddenShowState;
}
