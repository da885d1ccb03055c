#include "gui/userinicodec.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plib/perror.h"
#include "plib/pgzip.h"
#include "plib/pinitext.h"
#include "plib/pstream.h"
#include "rovazuz2a/commsslbase64.h"

bool userIniNumber(const char* text, int64_t& value)
{
    if (!text || !*text)
        return false;
    const char* digits = text;
    int base = 10;
    if (digits[0] == 'x' || digits[0] == 'X') {
        ++digits;
        base = 16;
    } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
        base = 16;
    }
    value = static_cast<int64_t>(strtoull(digits, nullptr, base));
    return true;
}

void userIniEncodeBlock(PString& out, const uint8_t* data, size_t length)
{
    if (length <= userIniPlainBlockLimit) {
        CommSSLBase64::encode(out, data, length);
        return;
    }
    PBlock packed;
    PMemOutputStream sink(packed);
    PGzipWriter writer(sink, -1);
    writer.write(data, length);
    writer.close();
    out.append("#");
    CommSSLBase64::encode(out, packed.ptr() + 2, packed.size() - 2);
}

bool userIniDecodeBlock(const char* value, PBlock& out)
{
    if (!value)
        return false;
    if (value[0] != '#') {
        CommSSLBase64::decode(out, value);
        return true;
    }
    PBlock packed;
    uint8_t* magic = packed._realloc(2);
    magic[0] = 0x1F;
    magic[1] = 0x8B;
    CommSSLBase64::decode(packed, value + 1);
    try {
        PMemInputStream source(packed);
        PGzipReader reader(source);
        reader.setMaxOutput(userIniMaxBlock);
        PBlock unpacked;
        uint8_t buf[4096];
        for (size_t n; (n = reader.read(buf, sizeof buf)) > 0;)
            memcpy(unpacked._realloc(n), buf, n);
        if (unpacked.size() == 0)
            return false;
        memcpy(out._realloc(unpacked.size()), unpacked.ptr(), unpacked.size());
        return true;
    } catch (PError&) {
        return false;
    }
}

void userIniSalvage(const char* text, size_t length, EncIniFile& into)
{
    bool inUser = false;
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* next = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* lineEnd = next ? next : end;
        std::string piece(line, lineEnd);
        const size_t cut = piece.find_first_of(std::string("\r\0", 2));
        if (cut != std::string::npos)
            piece.resize(cut);
        line = next ? next + 1 : end;

        if (strcasecmp(piece.c_str(), "[user]") == 0) {
            inUser = true;
            continue;
        }
        if (piece.find_first_of("[]") != std::string::npos) {
            inUser = false;
            continue;
        }
        const size_t eq = piece.find('=');
        if (!inUser || eq == std::string::npos)
            continue;
        const std::string key = piece.substr(0, eq);
        const std::string value = piece.substr(eq + 1);
        EncIniFile::Section* section = into.getOrCreateSection("user");
        bool replaced = false;
        for (PNameValue& item : section->items) {
            if (PIniText::sameNameAscii(item.name.c_str(), key.c_str())) {
                item.value.assign(value.c_str());
                replaced = true;
                break;
            }
        }
        if (!replaced)
            section->items.emplace_back(key.c_str(), value.c_str());
    }
}
