// Text conversions: every string encoding's parser, appends across encodings, formats, the stream
// decoders, the UTF-8 routines and the text utilities, over one text.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "plib/pstreamencoding.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "plib/ptextutils.h"
#include "plib/stringroutines.h"

namespace
{
std::vector<std::unique_ptr<PStringEncoding>> encodings(uint8_t flags, uint16_t defaultChar)
{
    std::vector<std::unique_ptr<PStringEncoding>> all;
    all.push_back(std::make_unique<PStringEncodingAscii>(flags, defaultChar));
    all.push_back(std::make_unique<PStringEncodingWin1252>(flags, defaultChar));
    all.push_back(std::make_unique<PStringEncodingUtf8>(flags, defaultChar));
    all.push_back(std::make_unique<PStringEncodingPStringX>(flags, defaultChar));
    return all;
}

// Reads the text with one encoding and appends each character with every encoding.
void convert(const PStringEncoding& from, const std::vector<std::unique_ptr<PStringEncoding>>& to,
             const std::string& text)
{
    PStringEncoding::StringParser parser;
    from._createParser(parser);
    parser->init(text.data(), text.data() + text.size());
    std::vector<PString> out(to.size());
    for (int ch = parser->nextChar(); ch > 0; ch = parser->nextChar())
        for (size_t k = 0; k < to.size(); ++k)
            fuzzRun([&] { to[k]->append(out[k], unsigned(ch)); });
    from.charLength(text.c_str());
    // The text as format and as every argument; the ASCII encoding formats nothing by design.
    if (!dynamic_cast<const PStringEncodingAscii*>(&from)) {
        const char* args[] = {text.c_str(), out[0].c_str(), out[2].c_str()};
        PString formatted;
        from.format(formatted, text.c_str(), 3, args);
    }
    from.compare(text.c_str(), out[3].c_str());
    from.compareIgnoreCase(text.c_str(), out[1].c_str());
}

void decodeStream(const PStreamEncoding& encoding, const std::string& text, size_t outUnits)
{
    std::vector<uint16_t> units(outUnits);
    const char* in = text.data();
    const char* const end = text.data() + text.size();
    while (in < end) {
        uint16_t* out = units.data();
        const char* before = in;
        encoding.decode(out, units.data() + units.size(), in, end);
        if (in == before)
            break; // a cut-off sequence at the end waits for more bytes
    }
}

void utf8Routines(const std::string& text)
{
    const char* end = text.data() + text.size();
    for (const char* pos = text.data(); pos < end;)
        if (PUtf8::nextChar(pos, end) <= 0)
            break;
    PUtf8::isValid(text.data(), end);
    const char* z = text.c_str();
    PUtf8::isValid(z);
    const int n = PUtf8::length(z);
    PUtf8::skipChars(z, n / 2);
    PUtf8::charAt(z, n / 3);
    PUtf8::ltrim(z);
    PUtf8::rtrim(z);
    PString s(z);
    PUtf8::toUpper(s);
    PUtf8::toLower(s);
    PUtf8::truncate(s, n / 2);
    PString appended;
    PUtf8::append(appended, text.data(), end);
    std::vector<PString> items;
    splitString(z, items, ',', true, true);
    PString error;
    extractBracketed(z, items, error, true);
    extractBracketed(z, items, error, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const uint16_t defaultChar = in.u16();
    const std::string text(in.rest());
    fuzzRun([&] {
        const auto all = encodings(flags & 0x8F, defaultChar);
        for (const auto& from : all)
            convert(*from, all, text);
        PStreamEncodingAscii ascii(flags & 1);
        decodeStream(ascii, text, 1 + flags % 7);
        decodeStream(PStreamEncodingUtf8::instance(), text, 1 + flags % 7);
        decodeStream(PStreamEncodingWin1252::instance(), text, 1 + flags % 7);
        utf8Routines(text);
        PString x(text.c_str());
        PStringX::toUtf8Form(x);
        PString stripped;
        stripTags(text.c_str(), stripped);
        parseKeyValueList(text);
    });
    return 0;
}
