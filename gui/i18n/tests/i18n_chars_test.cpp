#include "gui/i18n/i18n_chars.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/i18n/ustring.h"
#include "plib/pstring.h"
#include "plib/stringroutines.h"

// The walks and conversions read the base library's encodings directly; these tests hold them to
// what the encodings' own parsers give (reached through types the direct reading does not know).
namespace
{
struct ParsedClient : PStringEncodingPStringX
{
};
struct ParsedUtf8 : PStringEncodingUtf8
{
};
struct ParsedWin1252 : PStringEncodingWin1252
{
};

const ParsedClient parsedClient;
const ParsedUtf8 parsedUtf8;
const ParsedWin1252 parsedWin1252;
const PStringEncodingWin1252 win1252;

// Texts that hold every kind of sequence: ASCII, the marker, code-page bytes the page leaves
// undefined, overlong, surrogate, cut and bad UTF-8, 5- and 6-byte forms, zeros inside a range.
std::vector<std::string> texts()
{
    static const unsigned char alphabet[] = {'a',  ' ',  0x10, 0x7F, 0x80, 0x81, 0x8D, 0x9F, 0xA0, 0xBF,
                                             0xC0, 0xC1, 0xC2, 0xD0, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4,
                                             0xF7, 0xF8, 0xFC, 0xFE, 0xFF, 0x90, 0x00, 'Z'};
    std::vector<std::string> all = {"",
                                    "plain ASCII text longer than one word",
                                    "\x10" "\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC \xF0\x9F\x83\x8F!",
                                    "\x10\xC0\x80\xE0\x80\x80\xED\xA0\x80\xF8\x88\x80\x80\x80",
                                    "caf\xE9 \x80 \x81\x8D",
                                    "\x10",
                                    "\x10\xE2\x82",
                                    "\xE2\x82",
                                    "\xD0" "A\xE0" "AB"};
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i)
    {
        std::string text(rng() % 2 ? "\x10" : "");
        for (size_t n = rng() % 14; n > 0; --n)
            text += static_cast<char>(alphabet[rng() % std::size(alphabet)]);
        all.push_back(text);
    }
    return all;
}

struct Walked
{
    std::vector<int> chars;
    bool whole;

    bool operator==(const Walked&) const = default;
};

// limit: onChar asks to stop after that many characters.
Walked walk(const PStringEncoding& enc, const std::string& text, bool bounded, I18nBadChar bad, size_t limit)
{
    Walked w;
    w.whole = i18nForEachChar(enc, text.c_str(), bounded ? text.c_str() + text.size() : nullptr, bad, [&](int c) {
        w.chars.push_back(c);
        return w.chars.size() < limit;
    });
    return w;
}

// The same walk with ASCII and UTF-8 runs taken whole, then spelled out.
std::vector<int> walkInRuns(const PStringEncoding& enc, const std::string& text, bool bounded)
{
    std::vector<int> chars;
    i18nForEachChar(enc, text.c_str(), bounded ? text.c_str() + text.size() : nullptr, I18nBadChar::skip,
                    I18nOverloaded{[&](int c) { chars.push_back(c); },
                                   [&](const char* p, size_t n) {
                                       for (size_t i = 0; i < n; ++i)
                                           chars.push_back(static_cast<unsigned char>(p[i]));
                                   },
                                   [&](I18nUtf8Run run) {
                                       i18nDecodeUtf8Run(run, [&](uint32_t c) { chars.push_back(static_cast<int>(c)); });
                                   }});
    return chars;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    return out;
}

TEST(I18nCharsTest, WalksReadWhatTheEncodingsParsersRead)
{
    const struct
    {
        const char* name;
        const PStringEncoding& direct;
        const PStringEncoding& parsed;
    } encodings[] = {
        {"Client", i18nClientEncoding, parsedClient},
        {"Utf8", i18nUtf8Encoding, parsedUtf8},
        {"Win1252", win1252, parsedWin1252},
    };
    for (const auto& enc : encodings)
        for (const std::string& text : texts())
            for (bool bounded : {false, true})
            {
                SCOPED_TRACE(std::string(enc.name) + (bounded ? " bounded " : " to the zero ") + escaped(text));
                for (I18nBadChar bad : {I18nBadChar::skip, I18nBadChar::stop, I18nBadChar::pass})
                    for (size_t limit : {size_t{2}, SIZE_MAX})
                        ASSERT_EQ(walk(enc.parsed, text, bounded, bad, limit), walk(enc.direct, text, bounded, bad, limit));
                ASSERT_EQ(walk(enc.parsed, text, bounded, I18nBadChar::skip, SIZE_MAX).chars,
                          walkInRuns(enc.direct, text, bounded));
            }
}

// The conversions as they read before: every character through the parser and the single-character
// appenders.
PString addedVia(const PStringEncoding& from, const PStringEncoding& to, const char* start, const std::string& text,
                 uint16_t (*map)(uint16_t))
{
    PString out(start);
    i18nForEachChar(from, text.c_str(), nullptr, I18nBadChar::skip, [&](int c) {
        const uint32_t value = static_cast<uint32_t>(c);
        i18nAddCharVia(to, out, map && value <= 0xFFFF ? map(static_cast<uint16_t>(value)) : value);
    });
    return out;
}

TEST(I18nCharsTest, ConversionsGiveWhatTheSingleCharacterAppendersGive)
{
    // The output's form decides how characters are added: empty, code page, UTF-8 form.
    for (const char* start : {"", "x", "\x10" "x"})
        for (const std::string& text : texts())
        {
            SCOPED_TRACE(escaped(start) + " + " + escaped(text));
            PString out(start);
            i18nToUtf8(out, text.c_str());
            ASSERT_STREQ(addedVia(parsedClient, i18nUtf8Encoding, start, text, nullptr).c_str(), out.c_str());

            out = start;
            i18nAppendUpper(out, text.c_str());
            ASSERT_STREQ(addedVia(parsedClient, i18nClientEncoding, start, text, PUnicode::toUpper).c_str(), out.c_str());
            out = start;
            i18nAppendLower(out, text.c_str());
            ASSERT_STREQ(addedVia(parsedClient, i18nClientEncoding, start, text, PUnicode::toLower).c_str(), out.c_str());
            out = start;
            i18nAppendString(out, text.c_str());
            ASSERT_STREQ(addedVia(parsedClient, i18nClientEncoding, start, text, nullptr).c_str(), out.c_str());

            out = start;
            PString expected(start);
            const bool whole = i18nForEachChar(parsedUtf8, text.c_str(), nullptr, I18nBadChar::stop,
                                               [&](int c) { PStringX::appendValue(expected, static_cast<uint32_t>(c)); });
            ASSERT_EQ(whole, i18nAppendFromUtf8(out, text.c_str()));
            ASSERT_STREQ(expected.c_str(), out.c_str());
        }
}

TEST(I18nCharsTest, DecodedUnitsAreWhatTheParserReadsOneUnitEach)
{
    for (const std::string& text : texts())
        for (const PStringEncoding* enc : {static_cast<const PStringEncoding*>(&i18nClientEncoding),
                                           static_cast<const PStringEncoding*>(&i18nUtf8Encoding)})
        {
            SCOPED_TRACE(escaped(text));
            ustring expected;
            i18nForEachChar(enc == &i18nUtf8Encoding ? static_cast<const PStringEncoding&>(parsedUtf8) : parsedClient,
                            text.c_str(), nullptr, I18nBadChar::skip,
                            [&](int c) { expected.appendUnit(static_cast<uint16_t>(c)); });
            ustring decoded;
            decoded.appendAscii("x");
            decoded.appendDecoded(text.c_str(), *enc);
            ASSERT_EQ(expected.length() + 1, decoded.length());
            ASSERT_EQ(0, PUniString::compare(expected.c_str(), decoded.c_str() + 1));
        }
}
}
