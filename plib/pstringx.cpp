#include "plib/pstringx.h"

#include "plib/pblock.h"
#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

void PStringX::appendChar(PString& s, uint16_t unit)
{
    appendValue(s, unit);
}

void PStringX::appendValue(PString& s, uint32_t value)
{
    if (!isUtf8Form(s.c_str())) {
        int byte = value <= 0xFFFF ? PStringEncodingCodePage::encodeChar(static_cast<uint16_t>(value)) : -1;
        // A first byte 0x10 would read as the marker: U+0010 starts a text only in the UTF-8 form.
        if (byte >= 0 && !(byte == utf8Marker && s.isEmpty())) {
            s.appendChar(static_cast<char>(byte));
            return;
        }
        toUtf8Form(s);
    }
    PUtf8::appendChar(s, value);
}

void PStringX::toUtf8Form(PString& s)
{
    if (isUtf8Form(s.c_str()))
        return;
    auto table = PStringEncodingWin1252::decodeTable();
    auto unitOf = [&table](unsigned char b) -> uint16_t { return b < 0x80 ? b : table[b - 0x80]; };
    // Sized exactly first, then encoded in one pass: texts are converted whole, often.
    size_t size = 2; // marker and terminating zero
    for (const char* p = s.c_str(); *p; ++p) {
        uint16_t unit = unitOf(static_cast<unsigned char>(*p));
        if (unit)
            size += static_cast<size_t>(PUtf8::charSize(unit));
    }
    PBlock block(size);
    char* cursor = reinterpret_cast<char*>(block.ptr());
    const char* end = cursor + size;
    *cursor++ = utf8Marker;
    for (const char* p = s.c_str(); *p; ++p) {
        uint16_t unit = unitOf(static_cast<unsigned char>(*p));
        if (unit) // undefined bytes are dropped
            PUtf8::encode(cursor, end, unit);
    }
    *cursor = 0;
    s.moveFrom(block);
}
