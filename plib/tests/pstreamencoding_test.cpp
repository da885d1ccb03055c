#include "plib/pstreamencoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/enctestutil.h"

namespace
{
// One decode call over exact buffers: the units written, the bytes consumed.
struct Decoded
{
    std::vector<uint16_t> units;
    size_t consumed;
    size_t count;
};

Decoded decodeOnce(const PStreamEncoding& enc, const std::string& bytes, size_t room = 16)
{
    ExactBuffer in(bytes);
    std::vector<uint16_t> buf(room);
    uint16_t* out = buf.data();
    const char* pos = in.begin();
    size_t count = enc.decode(out, buf.data() + buf.size(), pos, in.end());
    EXPECT_EQ(static_cast<size_t>(out - buf.data()), count);
    return {std::vector<uint16_t>(buf.data(), out), static_cast<size_t>(pos - in.begin()), count};
}

struct StreamCase
{
    const char* name;
    const PStreamEncoding* enc;
    const char* hex;
    size_t room;
    std::vector<uint16_t> units;
    size_t consumed;
};

const PStreamEncodingAscii asciiStrict;
const PStreamEncodingAscii asciiPassThrough(true);

const StreamCase streamCases[] = {
    {"AsciiPrintable", &asciiStrict, "20 41 7F", 16, {0x20, 0x41, 0x7F}, 3},
    {"AsciiPassThrough", &asciiPassThrough, "41 09 00 FF", 16, {0x41, 0x09, 0x00, 0xFF}, 4},
    {"AsciiRoomBound", &asciiStrict, "41 42 43", 2, {0x41, 0x42}, 2},
    {"Win1252", &PStreamEncodingWin1252::instance(), "41 80 81 E9", 16, {0x41, 0x20AC, 0xE9}, 4},
    {"Win1252AllUndefined", &PStreamEncodingWin1252::instance(), "81 8D 8F 90 9D", 16, {}, 5},
    {"Win1252ZeroByte", &PStreamEncodingWin1252::instance(), "00 41", 16, {0x00, 0x41}, 2},
    {"Win1252RoomBound", &PStreamEncodingWin1252::instance(), "41 42", 1, {0x41}, 1},
    {"Utf8", &PStreamEncodingUtf8::instance(), "61 C3 A9 E4 B8 AD", 16, {0x61, 0xE9, 0x4E2D}, 6},
    {"Utf8CutOffLeftForNextCall", &PStreamEncodingUtf8::instance(), "61 E4 B8", 16, {0x61}, 1},
    {"Utf8OnlyCutOff", &PStreamEncodingUtf8::instance(), "C3", 16, {}, 0},
    {"Utf8ZeroByteIsAUnit", &PStreamEncodingUtf8::instance(), "41 00 42", 16, {0x41, 0x00, 0x42}, 3},
    {"Utf8OverlongZero", &PStreamEncodingUtf8::instance(), "C0 80", 16, {0x00}, 2},
    {"Utf8LowSixteenBits", &PStreamEncodingUtf8::instance(), "F0 9F 98 80", 16, {0xF600}, 4},
    {"Utf8RoomBound", &PStreamEncodingUtf8::instance(), "C3 A9 C3 A9", 1, {0xE9}, 2},
};

TEST(StreamEncodingDecode, UnitsAndConsumedBytes)
{
    for (const StreamCase& c : streamCases) {
        SCOPED_TRACE(c.name);
        Decoded d = decodeOnce(*c.enc, hexBytes(c.hex), c.room);
        EXPECT_EQ(d.units, c.units);
        EXPECT_EQ(d.consumed, c.consumed);
    }
}

TEST(StreamEncodingDecode, CutOffSequenceCompletesOnTheNextCall)
{
    std::string bytes = hexBytes("61 E4 B8 AD 62");
    const PStreamEncoding& utf8 = PStreamEncodingUtf8::instance();
    Decoded first = decodeOnce(utf8, bytes.substr(0, 3));
    ASSERT_EQ(first.consumed, 1u);
    Decoded second = decodeOnce(utf8, bytes.substr(first.consumed));
    EXPECT_EQ(second.units, (std::vector<uint16_t>{0x4E2D, 0x62}));
}

struct ErrorCase
{
    const char* name;
    const PStreamEncoding* enc;
    const char* hex;
    std::vector<uint16_t> unitsBefore;
    const char* message;
};

const ErrorCase errorCases[] = {
    {"AsciiTab", &asciiStrict, "41 09", {0x41}, "PStreamEncodingAscii: unexpected symbol 0x9"},
    {"AsciiHigh", &asciiStrict, "80", {}, "PStreamEncodingAscii: unexpected symbol 0x80"},
    {"AsciiZero", &asciiStrict, "00", {}, "PStreamEncodingAscii: unexpected symbol 0x0"},
    {"AsciiLatin", &asciiStrict, "41 E9", {0x41}, "PStreamEncodingAscii: unexpected symbol 0xE9"},
    {"Utf8BadContinuation", &PStreamEncodingUtf8::instance(), "41 C3 28", {0x41}, "UTF-8 format error"},
    {"Utf8StrayContinuation", &PStreamEncodingUtf8::instance(), "80", {}, "UTF-8 format error"},
    {"Utf8LeadFF", &PStreamEncodingUtf8::instance(), "FF", {}, "UTF-8 format error"},
};

TEST(StreamEncodingDecode, BadBytesRaiseAfterTheUnitsBefore)
{
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.name);
        ExactBuffer in(hexBytes(c.hex));
        uint16_t buf[8] = {};
        uint16_t* out = buf;
        const char* pos = in.begin();
        bool isUtf8 = c.enc == &PStreamEncodingUtf8::instance();
        try {
            c.enc->decode(out, buf + 8, pos, in.end());
            ADD_FAILURE() << "no error raised";
        } catch (const PI18NError& e) {
            EXPECT_TRUE(isUtf8);
            EXPECT_STREQ(e.message(), c.message);
        } catch (const PInternalError& e) {
            EXPECT_FALSE(isUtf8);
            EXPECT_STREQ(e.message(), c.message);
        }
        EXPECT_EQ(std::vector<uint16_t>(buf, out), c.unitsBefore);
    }
}

TEST(StreamEncodingDecode, SharedInstances)
{
    EXPECT_EQ(&PStreamEncodingUtf8::instance(), &PStreamEncodingUtf8::instance());
    EXPECT_EQ(&PStreamEncodingWin1252::instance(), &PStreamEncodingWin1252::instance());
    EXPECT_FALSE(PStreamEncodingAscii().passThrough);
}
} // namespace
