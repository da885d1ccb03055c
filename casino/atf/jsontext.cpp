#include "casino/atf/jsontext.h"

#include <cstring>

#include "casino/atf/jsonreader.h"
#include "plib/pdeflate.h"
#include "plib/perror.h"
#include "plib/pinflate.h"
#include "plib/pstream.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t defaultThreshold = 128;
constexpr size_t inflatePiece = 2047;
constexpr int zlibDefaultLevel = -1;

uint32_t readLength(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}

namespace Atf
{
void composeJsonText(const PString& json, CommMsgBody& body, uint32_t threshold)
{
    const size_t n = json.length();
    if (n > (threshold ? threshold : defaultThreshold)) {
        PBlock compressed;
        PMemOutputStream sink(compressed);
        PDeflate deflate(sink, zlibDefaultLevel);
        deflate.write(json.c_str(), n);
        deflate.flush();
        if (compressed.size() < n) {
            body.composeBYTE(1).composePBlock(compressed);
            return;
        }
    }
    body.composeBYTE(0).composeString(n ? json.c_str() : "{}");
}

void parseJsonText(CommMsgParser& parser, PString& out)
{
    if (parser.parseEnded()) {
        out.assign("{}");
        return;
    }
    // The old text is wiped before its buffer goes back.
    if (out.p)
        memset(out.p, 0, out.sz);
    out.clear();
    uint8_t flag = 0;
    parser.parseBYTE(flag);
    if (flag & 1) {
        PBlock compressed;
        parser.parsePBlockAny(compressed);
        PMemInputStream source(compressed);
        PInflate inflate(source);
        inflate.setMaxOutput(JsonSettings::maxInflatedText);
        char piece[inflatePiece + 1];
        size_t count = 0;
        for (size_t got; (got = inflate.read(piece, inflatePiece)) > 0; count += got) {
            piece[got] = 0;
            out.append(piece);
        }
        // Inflated data holding a zero byte is no text.
        PASSERT(out.length() == count);
    } else
        parser.parseStringP(out);
    const size_t n = out.length();
    PASSERT(n >= 2);
    PASSERT(out.c_str()[0] == '{' && out.c_str()[n - 1] == '}');
    PASSERT(parser.parseEnded());
}

void msgBodyToJsonText(const CommMsgBody& body, PString& out)
{
    if (body._size() == 0) {
        out.assign("{}");
        return;
    }
    CommMsgParser parser(body);
    parseJsonText(parser, out);
}

bool isJsonTextBody(const CommMsgBody& body)
{
    const uint8_t* p = body._readPtr();
    const size_t size = body._size();
    if (size == 0 || p[0] > 1)
        return false;
    if (p[0] == 1)
        return size >= 5 && readLength(p + 1) == size - 5;
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(p + 1, 0, size - 1));
    if (!zero || zero + 1 != p + size)
        return false;
    const char* text = reinterpret_cast<const char*>(p + 1);
    const size_t n = static_cast<size_t>(zero - (p + 1));
    return n >= 2 && text[0] == '{' && text[n - 1] == '}' && isJsonObjectText(text);
}
}
