#include "plib/pstreamencoding.h"

#include "plib/perror.h"
#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

size_t PStreamEncodingAscii::decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const
{
    size_t n = 0;
    for (; in < inEnd && out < outEnd; ++in, ++n) {
        unsigned b = static_cast<unsigned char>(*in);
        if ((b < 0x20 || b > 0x7F) && !passThrough) {
            PString msg("PStreamEncodingAscii: unexpected symbol 0x");
            msg.appendHexInt(b);
            throw PInternalError(msg.c_str());
        }
        *out++ = static_cast<uint16_t>(b);
    }
    return n;
}

size_t PStreamEncodingWin1252::decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const
{
    return PStringEncodingCodePage::decodeChars(out, outEnd, in, inEnd);
}

PStreamEncodingWin1252& PStreamEncodingWin1252::instance()
{
    static PStreamEncodingWin1252 encoding;
    return encoding;
}

size_t PStreamEncodingUtf8::decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const
{
    size_t n = 0;
    while (in < inEnd && out < outEnd) {
        int c;
        if (*in == 0) {
            // A zero byte is an ordinary character of the stream.
            c = 0;
            ++in;
        }
        else if ((c = PUtf8::nextChar(in, inEnd)) == -1)
            break; // cut off: the rest of the sequence comes with the next read
        else if (c < 0)
            throw PI18NError("UTF-8 format error");
        *out++ = static_cast<uint16_t>(c);
        ++n;
    }
    return n;
}

PStreamEncodingUtf8& PStreamEncodingUtf8::instance()
{
    static PStreamEncodingUtf8 encoding;
    return encoding;
}
