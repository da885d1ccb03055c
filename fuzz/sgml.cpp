// CommSgmlParser over template text as the markup readers get it: 16-bit units, an encoded text, or
// a file's bytes decoded as they are read; every encoding with each of its flag sets, text
// delivered as units or as 8-bit text, and the attribute operations the derived parsers use.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "plib/pblock.h"
#include "plib/pstream.h"
#include "plib/pstreamencoding.h"
#include "plib/pstringencoding.h"
#include "plib/punistream.h"
#include "rovazuz2a/commsgmlparser.h"

namespace
{
class Sink : public CommSgmlWarningSink
{
public:
    void warning(int, const char*) override {}
};

// Asks for attributes as the derived parsers do and writes text back escaped.
class Reader : public CommSgmlParser
{
public:
    Reader(const PStringEncoding* encoding_, uint32_t textMode) : CommSgmlParser(encoding_, textMode, this) {}

protected:
    void processText(const char* begin, const char* end) override { out.appendN(begin, end - begin); }
    void processUnicodeText(const uint16_t* begin, const uint16_t* end) override
    {
        for (const uint16_t* u = begin; u < end; ++u)
            appendEscaped(out, *u, true, encoding);
    }
    void processTag(const char* name, AttributeList* attributes) override
    {
        out.append(name);
        const char* value = nullptr;
        findAttribute(attributes, "href", value, encoding);
        findAttributeExact(attributes, "ID", value, encoding);
        std::vector<std::pair<const char*, const char*>> pointers;
        copyAttributes(attributes, pointers);
        std::vector<std::pair<PString, PString>> copies;
        copyAttributes(attributes, copies);
        reportUnusedAttributes(attributes, &sink, 1);
        if (out.length() > 65536)
            out.clear();
    }

private:
    PString out;
    Sink sink;
};

void parseUnits(Reader& reader, std::string_view bytes)
{
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
    units.push_back(0);
    PUniInputStreamFromUniString stream(units.data());
    reader.parse(stream);
}

void parseBytes(Reader& reader, std::string_view bytes, const PStreamEncoding* encoding, int bufferSize)
{
    _PBlock block;
    if (!bytes.empty())
        memcpy(block._realloc(bytes.size()), bytes.data(), bytes.size());
    PMemInputStream source(block);
    PUniInputStreamFromStream stream(&source, encoding, bufferSize, bufferSize);
    reader.parse(stream);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    // Every flag the encodings test, in any combination.
    const uint8_t flags = in.byte() & (PStringEncoding::flagNullError | PStringEncoding::flagNullReplace |
                                       PStringEncoding::flagUnknownError | PStringEncoding::flagUnknownReplace |
                                       PStringEncoding::flagPassThrough);
    const std::string_view text = in.rest();
    PStringEncodingAscii ascii(flags, '?');
    PStringEncodingWin1252 win1252(flags, '?');
    PStringEncodingUtf8 utf8(flags, '?');
    PStringEncodingPStringX pstringx(flags, '?');
    const PStringEncoding* encodings[] = {&ascii, &win1252, &utf8, &pstringx};
    const PStringEncoding* encoding = encodings[config & 3];
    PStreamEncodingAscii streamAscii((config & 0x40) != 0);
    const PStreamEncoding* streamEncodings[] = {&streamAscii, &PStreamEncodingWin1252::instance(),
                                                &PStreamEncodingUtf8::instance()};
    // A unit of 0 in the text is refused with an assertion by design.
    fuzzRun(
        [&] {
            Reader reader(encoding, (config >> 2) & 1);
            switch ((config >> 3) & 3) {
            case 0:
                parseUnits(reader, text);
                break;
            case 1: {
                const std::string zeroTerminated(text);
                PUniInputStreamFromString stream(zeroTerminated.c_str(), encoding);
                reader.parse(stream);
                break;
            }
            default:
                parseBytes(reader, text, streamEncodings[(config >> 5) % 3], 16 + (config >> 7) * 1000);
                break;
            }
        },
        "commsgmlparser.cpp");
    return 0;
}
