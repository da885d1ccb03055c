#include "rovazuz2a/commsslbase64.h"

#include <cstring>

#include "plib/perror.h"

namespace {

const char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char urlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

size_t encodedLength(size_t len)
{
    return (len + 2) / 3 * 4;
}

// Writes the groups (and line breaks) of the bytes to dst; returns the characters written.
size_t encodeGroups(char* dst, const uint8_t* data, size_t len, int lineLen, bool urlSafe)
{
    const char* alphabet = urlSafe ? urlSafeAlphabet : standardAlphabet;
    char* start = dst;
    int lineCount = 0;
    for (size_t i = 0; i < len; i += 3) {
        size_t n = len - i < 3 ? len - i : 3;
        uint8_t b0 = data[i];
        uint8_t b1 = n > 1 ? data[i + 1] : 0;
        uint8_t b2 = n > 2 ? data[i + 2] : 0;
        *dst++ = alphabet[b0 >> 2];
        *dst++ = alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        *dst++ = n > 1 ? alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        *dst++ = n > 2 ? alphabet[b2 & 0x3F] : '=';
        if (lineLen > 0 && i + 3 < len) {
            lineCount += 4;
            if (lineCount >= lineLen) {
                *dst++ = '\r';
                *dst++ = '\n';
                lineCount = 0;
            }
        }
    }
    return dst - start;
}

// The value of a character of either alphabet, or -1.
int decodeValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

} // namespace

void CommSSLBase64::encode(PString& out, const uint8_t* data, size_t len, int lineLen, bool urlSafe)
{
    if (len == 0)
        return;
    size_t chars = encodedLength(len);
    if (lineLen > 0)
        chars += 2 * ((chars - 1) / lineLen);

    // Work on the string's own buffer as a block: the whole text is reserved once, then written.
    PBlock text;
    text.moveFrom(out);
    if (text.size() > 0)
        text.cut(text.size() - 1); // the terminating zero
    text.reserve(text.size() + chars + 1);
    size_t written = encodeGroups(reinterpret_cast<char*>(text.ptr() + text.size()), data, len, lineLen, urlSafe);
    text._realloc(written);
    *text._realloc(1) = 0;
    out.moveFrom(text);
}

namespace {

// Appends the bytes of a group cut short by the end of the data: 2 values hold 1 byte, 3 values 2 bytes;
// fewer hold none.
void appendPartialGroup(PBlock& out, uint32_t group, int values)
{
    if (values == 2) {
        *out._realloc(1) = static_cast<uint8_t>(group >> 4);
    }
    else if (values == 3) {
        uint8_t* dst = out._realloc(2);
        dst[0] = static_cast<uint8_t>(group >> 10);
        dst[1] = static_cast<uint8_t>(group >> 2);
    }
}

} // namespace

void CommSSLBase64::decode(PBlock& out, const char* text, ptrdiff_t len)
{
    size_t n = len < 0 ? strlen(text) : static_cast<size_t>(len);
    out.reserve(out.size() + n);
    uint32_t group = 0;
    int values = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        PASSERT(c != 0);
        // The first '=' ends the data; what follows it is never decoded, though a zero right after it
        // is still a text that lies about its length.
        if (c == '=') {
            PASSERT(i + 1 == n || text[i + 1] != 0);
            break;
        }
        int v = decodeValue(c);
        if (v < 0)
            continue;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++values == 4) {
            uint8_t* dst = out._realloc(3);
            dst[0] = static_cast<uint8_t>(group >> 16);
            dst[1] = static_cast<uint8_t>(group >> 8);
            dst[2] = static_cast<uint8_t>(group);
            group = 0;
            values = 0;
        }
    }
    // A text without its padding keeps its last bytes as well.
    appendPartialGroup(out, group, values);
}

void CommSSLBase64::encodeToBuffer(char* buffer, size_t bufferSize, const uint8_t* data, size_t len, bool urlSafe)
{
    PASSERT(encodedLength(len) < bufferSize);
    buffer[encodeGroups(buffer, data, len, 0, urlSafe)] = 0;
}
