#include "plib/pstringx.h"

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
    PString out;
    out.appendChar(utf8Marker);
    auto table = PStringEncodingWin1252::decodeTable();
    for (const char* p = s.c_str(); *p; ++p) {
        unsigned b = static_cast<unsigned char>(*p);
        PUtf8::appendChar(out, b < 0x80 ? b : table[b - 0x80]);
    }
    s.swap(out);
}
