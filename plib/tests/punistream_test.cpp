#include "plib/punistream.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pstreamencoding.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"

namespace
{
using Units = std::vector<uint16_t>;

// Hands out its bytes in the given pieces, then the rest in one read; shows how the character
// stream copes with sources that return less than asked.
class PieceSource : public PInputStream
{
public:
    PieceSource(std::string data_, std::vector<size_t> pieces_) : data(std::move(data_)), pieces(std::move(pieces_))
    {
    }
    size_t read(void* buf, size_t n) override
    {
        size_t want = next < pieces.size() ? pieces[next++] : data.size();
        size_t count = std::min({n, want, data.size() - pos});
        memcpy(buf, data.data() + pos, count);
        pos += count;
        return count;
    }

private:
    std::string data;
    std::vector<size_t> pieces;
    size_t next = 0;
    size_t pos = 0;
};

// A faulty source that claims more bytes than it was asked for.
class OverclaimingSource : public PInputStream
{
public:
    size_t read(void*, size_t n) override { return n + 1; }
};

Units readAll(PUniInputStream& in, size_t step)
{
    Units all;
    std::vector<uint16_t> buf(step);
    while (size_t n = in.read(buf.data(), step))
        all.insert(all.end(), buf.begin(), buf.begin() + n);
    return all;
}

const PStreamEncoding& streamEncoding(bool utf8)
{
    if (utf8)
        return PStreamEncodingUtf8::instance();
    return PStreamEncodingWin1252::instance();
}

struct FromStreamRow
{
    const char* name;
    bool utf8;
    std::string bytes;
    std::vector<size_t> pieces;
    int byteBufferSize;
    int unitBufferSize;
    Units expected;
};

void PrintTo(const FromStreamRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<FromStreamRow> fromStreamRows = {
    {"Utf8SequenceSplitAcrossReads", true, "a\xE4\xB8\xAD" "b", {3}, 256, 256, {'a', 0x4E2D, 'b'}},
    {"Utf8SequenceInOneBytePieces", true, "\xE4\xB8\xAD", {1, 1, 1}, 256, 256, {0x4E2D}},
    {"Utf8SequenceCutAtTheEnd", true, "ab\xE4\xB8", {}, 256, 256, {'a', 'b'}},
    {"Utf8ZeroByteIsAUnit", true, std::string("a\0b", 3), {}, 256, 256, {'a', 0, 'b'}},
    {"Utf8SmallBuffers", true, "0123456789\xC3\xA9" "abcdefghijklmnopqrstuvwxyz", {}, 16, 4,
     {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0xE9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k',
      'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'}},
    {"Win1252AllUndefined", false, "\x81\x8D\x8F\x90\x9D", {}, 256, 256, {}},
    {"Win1252UndefinedPieceThenText", false, "\x81\x8D" "A", {2}, 256, 256, {'A'}},
    {"Win1252Mapped", false, "\x80" "A\x81\xE9", {}, 256, 256, {0x20AC, 'A', 0xE9}},
    {"EmptySource", true, "", {}, 256, 256, {}},
};

class UniFromStream : public testing::TestWithParam<FromStreamRow>
{
};

TEST_P(UniFromStream, DecodesEveryCharacterOnce)
{
    const FromStreamRow& row = GetParam();
    for (size_t step : {1u, 3u, 300u}) {
        PieceSource source(row.bytes, row.pieces);
        PUniInputStreamFromStream in(&source, &streamEncoding(row.utf8), row.byteBufferSize, row.unitBufferSize);
        EXPECT_EQ(readAll(in, step), row.expected) << "step " << step;
        uint16_t unit;
        EXPECT_EQ(in.read(&unit, 1), 0u) << "end is lasting";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UniFromStream, testing::ValuesIn(fromStreamRows),
                         [](const testing::TestParamInfo<FromStreamRow>& info) { return info.param.name; });
} // namespace

TEST(UniFromStreamRules, HandsOutOnlyWaitingUnitsAndZeroForZeroRequest)
{
    PieceSource source("abc" "defg", {3});
    PUniInputStreamFromStream in(&source, &PStreamEncodingUtf8::instance(), 256, 256);
    uint16_t buf[8];
    EXPECT_EQ(in.read(buf, 0), 0u);
    EXPECT_EQ(in.read(buf, 8), 3u);
    EXPECT_EQ(in.read(buf, 8), 4u);
    EXPECT_EQ(buf[0], 'd');
    EXPECT_EQ(in.read(buf, 8), 0u);
}

TEST(UniFromStreamRules, BadUtf8RaisesThroughRead)
{
    PieceSource source("a\xC3\x28", {});
    PUniInputStreamFromStream in(&source, &PStreamEncodingUtf8::instance(), 256, 256);
    uint16_t buf[4];
    try {
        in.read(buf, 4);
        ADD_FAILURE() << "no error raised";
    } catch (const PI18NError& e) {
        EXPECT_STREQ(e.message(), "UTF-8 format error");
    }
}

TEST(UniFromStreamRules, RefusesSmallByteBufferAndOverclaimingSource)
{
    PieceSource source("", {});
    try {
        PUniInputStreamFromStream in(&source, &PStreamEncodingUtf8::instance(), 15, 256);
        ADD_FAILURE() << "no assertion";
    } catch (const PAssert& e) {
        EXPECT_EQ(std::string(e.message()).rfind("Assertion failed: , file ", 0), 0u) << e.message();
    }
    OverclaimingSource liar;
    PUniInputStreamFromStream in(&liar, &PStreamEncodingUtf8::instance(), 16, 16);
    uint16_t buf[4];
    EXPECT_THROW(in.read(buf, 4), PAssert);
}

namespace
{
struct FromStringRow
{
    const char* name;
    const PStringEncoding* encoding;
    const char* text;
    Units expected;
};

void PrintTo(const FromStringRow& row, std::ostream* os)
{
    *os << row.name;
}

const PStringEncodingUtf8 utf8;
const PStringEncodingWin1252 win1252;
const PStringEncodingPStringX pstringx;

const std::vector<FromStringRow> fromStringRows = {
    {"Utf8", &utf8, "a\xC3\xA9\xE4\xB8\xAD", {'a', 0xE9, 0x4E2D}},
    {"Win1252", &win1252, "\x80" "a\x81\xE9", {0x20AC, 'a', 0xE9}},
    {"PStringXWin1252Form", &pstringx, "caf\xE9", {'c', 'a', 'f', 0xE9}},
    {"PStringXUtf8Form", &pstringx, "\x10" "caf\xC3\xA9\xE4\xB8\xAD", {'c', 'a', 'f', 0xE9, 0x4E2D}},
    {"Empty", &utf8, "", {}},
};

class UniFromString : public testing::TestWithParam<FromStringRow>
{
};

TEST_P(UniFromString, ReadsTheCharactersOfTheText)
{
    const FromStringRow& row = GetParam();
    for (size_t step : {1u, 2u, 64u}) {
        PUniInputStreamFromString in(row.text, row.encoding);
        EXPECT_EQ(readAll(in, step), row.expected) << "step " << step;
        uint16_t unit;
        EXPECT_EQ(in.read(&unit, 1), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UniFromString, testing::ValuesIn(fromStringRows),
                         [](const testing::TestParamInfo<FromStringRow>& info) { return info.param.name; });

// Reads one unit at a time: the units before the error, then "Wrong string format" on every later read.
void expectWrongFormatAfter(const char* text, const PStringEncoding& encoding, const Units& before)
{
    // An exact-size heap copy, so that a read past the text's end shows under AddressSanitizer.
    std::vector<char> copy(text, text + strlen(text) + 1);
    PUniInputStreamFromString in(copy.data(), &encoding);
    uint16_t unit;
    for (uint16_t expected : before) {
        ASSERT_EQ(in.read(&unit, 1), 1u);
        EXPECT_EQ(unit, expected);
    }
    for (int i = 0; i < 3; ++i) {
        try {
            in.read(&unit, 1);
            ADD_FAILURE() << "no error raised";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "Wrong string format");
        }
    }
}
} // namespace

TEST(UniFromStringErrors, RaiseAfterTheCharactersBeforeTheError)
{
    expectWrongFormatAfter("ab\xC3\x28", utf8, {'a', 'b'});
    expectWrongFormatAfter("a\xC3", utf8, {'a'});
    expectWrongFormatAfter("\x10" "x\xE4\xB8", pstringx, {'x'});
    expectWrongFormatAfter("z\x8D", win1252, {'z'});
}

TEST(UniFromUniString, CopiesUpToTheTerminatingZero)
{
    const uint16_t text[] = {'a', 0x4E2D, 'c', 0, 'x'};
    PUniInputStreamFromUniString in(text);
    uint16_t buf[4] = {};
    EXPECT_EQ(in.read(buf, 0), 0u);
    EXPECT_EQ(in.read(buf, 2), 2u);
    EXPECT_EQ(buf[1], 0x4E2D);
    EXPECT_EQ(in.read(buf, 4), 1u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_EQ(in.read(buf, 4), 0u);
    EXPECT_EQ(in.read(buf, 4), 0u);
}

TEST(UniToPStringX, ConvertsToUtf8FormAtTheFirstCharacterOutsideWin1252)
{
    PString target;
    PUniOutputStreamToPStringX out(&target);
    const uint16_t e9 = 0xE9;
    out.write(&e9, 1);
    EXPECT_STREQ(target.c_str(), "\xE9");
    const uint16_t more[] = {0, 0x4E2D, 0};
    out.write(more, 3);
    EXPECT_STREQ(target.c_str(), "\x10\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(target.length(), 6u);
    out.write(more, 0);
    EXPECT_EQ(target.length(), 6u);
}
