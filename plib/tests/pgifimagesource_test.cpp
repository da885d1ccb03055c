#include "plib/ungif/pgifimagesource.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/pimagetestutil.h"

namespace
{
struct Extension
{
    int code;
    std::vector<uint8_t> data;
};

GifColorType colourOf(int index)
{
    return {uint8_t(index * 30), uint8_t(255 - index * 30), uint8_t(index * 7)};
}

// Colour indexes of a width x height picture, rows top first.
struct Indexes
{
    int width;
    int height;
    std::vector<uint8_t> pixels;

    const uint8_t* row(int y) const { return &pixels[size_t(y) * width]; }
};

// Odd sizes, so that every interlace pass ends short of the bottom.
Indexes pattern()
{
    Indexes p{5, 11, {}};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            p.pixels.push_back(uint8_t((x + 2 * y) % 8));
    }
    return p;
}

int appendOutput(GifFileType* gif, const GifByteType* bytes, int n)
{
    static_cast<std::vector<uint8_t>*>(gif->UserData)->insert(
        static_cast<std::vector<uint8_t>*>(gif->UserData)->end(), bytes, bytes + n);
    return n;
}

void putFrame(GifFileType* gif, const Indexes& p, bool interlaced)
{
    static const int firsts[] = {0, 4, 2, 1};
    static const int steps[] = {8, 8, 4, 2};
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr), GIF_OK);
    // giflib's encoder takes the lines in the order they are stored.
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        for (int y = interlaced ? firsts[pass] : 0; y < p.height; y += interlaced ? steps[pass] : 1)
            ASSERT_EQ(EGifPutLine(gif, const_cast<uint8_t*>(p.row(y)), p.width), GIF_OK);
    }
}

// A GIF89a with a global map of `colours` entries, written by giflib's encoder.
std::vector<uint8_t> writeGif(const Indexes& picture, int colours, bool interlaced,
                              const std::vector<Extension>& extensions, const Indexes* secondFrame = nullptr)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    EXPECT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> table;
    for (int i = 0; i < colours; ++i)
        table.push_back(colourOf(i));
    ColorMapObject* map = GifMakeMapObject(colours, table.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map), GIF_OK);
    for (const Extension& e : extensions)
        EXPECT_EQ(EGifPutExtension(gif, e.code, int(e.data.size()), e.data.data()), GIF_OK);
    putFrame(gif, picture, interlaced);
    if (secondFrame)
        putFrame(gif, *secondFrame, false);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

// A GIF written byte by byte: a 2-colour global map when asked, then one image descriptor of the
// given size over one pixel of LZW data.
std::vector<uint8_t> handGif(uint16_t width, uint16_t height, bool globalMap)
{
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, uint8_t(globalMap ? 0x80 : 0), 0, 0};
    if (globalMap)
        b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0});
    b.insert(b.end(), {2, 2, 0x44, 0x01, 0, 0x3B});
    return b;
}

std::unique_ptr<PGifImageSource> open(Input input, const std::vector<uint8_t>& bytes)
{
    if (input == Input::Memory)
        return std::make_unique<PGifImageSource>(bytes.data(), bytes.size());
    FilePtr f = fileWith(bytes);
    return std::make_unique<PGifImageSource>(f.get());
}

const Extension transparentFive{GRAPHICS_EXT_FUNC_CODE, {0x01, 0, 0, 5}};

struct DecodeRow
{
    const char* name;
    bool interlaced;
    Input input;
    std::vector<Extension> extensions;
    bool animated;
    int transparent; // expected, -1 for none
};

const DecodeRow decodeRows[] = {
    {"Plain", false, Input::Memory, {}, false, -1},
    {"PlainFromFile", false, Input::File, {}, false, -1},
    {"Interlaced", true, Input::Memory, {}, false, -1},
    {"InterlacedFromFile", true, Input::File, {}, false, -1},
    {"TransparentIndex", false, Input::Memory, {transparentFive}, false, 5},
    {"TransparencyFlagOff", false, Input::Memory, {{GRAPHICS_EXT_FUNC_CODE, {0x00, 0, 0, 5}}}, false, -1},
    {"CommentAndTransparentIndex", true, Input::Memory, {{COMMENT_EXT_FUNC_CODE, {'h', 'i'}}, transparentFive}, false, 5},
    // The comment leaves 5 in the fifth byte of giflib's block buffer; the short control block must
    // not take it.
    {"ShortControlBlock", false, Input::Memory,
     {{COMMENT_EXT_FUNC_CODE, {'a', 'b', 'c', 5, 'e'}}, {GRAPHICS_EXT_FUNC_CODE, {0x01, 0}}}, false, -1},
    {"AnimatedGivesFirstFrame", false, Input::Memory, {transparentFive}, true, 5},
};

class GifDecode : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(GifDecode, DeliversLinesInPictureOrderWithMask)
{
    const DecodeRow& row = GetParam();
    Indexes picture = pattern();
    Indexes otherFrame{picture.width, picture.height, std::vector<uint8_t>(picture.pixels.size(), 1)};
    std::unique_ptr<PGifImageSource> source =
        open(row.input, writeGif(picture, 8, row.interlaced, row.extensions, row.animated ? &otherFrame : nullptr));
    ASSERT_EQ(source->width(), picture.width);
    ASSERT_EQ(source->height(), picture.height);
    std::vector<uint8_t> line(size_t(picture.width) * 3);
    std::vector<uint8_t> mask(size_t(picture.width));
    for (int y = 0; y < picture.height; ++y) {
        source->readLineMasked(line.data(), mask.data());
        for (int x = 0; x < picture.width; ++x) {
            int index = picture.row(y)[x];
            GifColorType c = colourOf(index);
            EXPECT_EQ(line[size_t(x) * 3], c.Red) << "x " << x << " y " << y;
            EXPECT_EQ(line[size_t(x) * 3 + 1], c.Green) << "x " << x << " y " << y;
            EXPECT_EQ(line[size_t(x) * 3 + 2], c.Blue) << "x " << x << " y " << y;
            EXPECT_EQ(mask[size_t(x)], index == row.transparent ? 0x00 : 0xFF) << "x " << x << " y " << y;
        }
    }
    EXPECT_THROW(source->readLine(line.data()), PAssert);
}

INSTANTIATE_TEST_SUITE_P(Files, GifDecode, testing::ValuesIn(decodeRows),
                         [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

TEST(GifImageSource, IndexBeyondColourMapFailsOnItsLine)
{
    Indexes picture{4, 3, {0, 1, 1, 0, /**/ 1, 0, 0, 1, /**/ 0, 3, 1, 0}};
    std::vector<uint8_t> bytes = writeGif(picture, 2, false, {});
    PGifImageSource source(bytes.data(), bytes.size());
    std::vector<uint8_t> line(12);
    source.readLine(line.data());
    source.readLine(line.data());
    try {
        source.readLine(line.data());
        FAIL() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "GIF format error");
    }
}

struct BadFileRow
{
    const char* name;
    std::vector<uint8_t> (*bytes)();
};

// Header, screen and global map, and then the given bytes.
std::vector<uint8_t> screenThen(std::vector<uint8_t> rest)
{
    std::vector<uint8_t> b = handGif(1, 1, true);
    b.erase(b.begin() + 19, b.end());
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

const BadFileRow badFileRows[] = {
    {"TerminatorBeforeImage", [] { return screenThen({0x3B}); }},
    {"EndOfRecordsBeforeImage", [] { return screenThen({}); }},
    {"UnknownRecord", [] { return screenThen({0x99, 0x3B}); }},
    {"CutInImageData",
     [] {
         std::vector<uint8_t> b = writeGif(pattern(), 8, false, {});
         b.erase(b.end() - 8, b.end());
         return b;
     }},
    {"HugeImage", [] { return handGif(0xFFFF, 0xFFFF, true); }},
    {"AboveThePixelLimit", [] { return handGif(0xFFFF, 0x0401, true); }},
    {"ZeroWidth", [] { return handGif(0, 1, true); }},
    {"Empty", [] { return std::vector<uint8_t>{}; }},
    {"NotAGif", [] { return std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0}; }},
    {"NoColourMap", [] { return handGif(1, 1, false); }},
};

class GifBadFile : public testing::TestWithParam<BadFileRow>
{
};

TEST_P(GifBadFile, Raises)
{
    const BadFileRow& row = GetParam();
    std::vector<uint8_t> bytes = row.bytes();
    for (Input input : {Input::Memory, Input::File}) {
        try {
            open(input, bytes);
            ADD_FAILURE() << "decoded";
        } catch (const PAssert& e) {
            ADD_FAILURE() << e.message();
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "GIF format error");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GifBadFile, testing::ValuesIn(badFileRows),
                         [](const testing::TestParamInfo<BadFileRow>& info) { return info.param.name; });

struct SignatureRow
{
    const char* name;
    std::string bytes;
    bool expected;
};

const SignatureRow signatureRows[] = {
    {"Nothing", "", false},         {"TwoLetters", "GI", false}, {"ThreeLetters", "GIF", true},
    {"Header", "GIF89a", true},     {"LowerCase", "gif", false},
};

class GifSignature : public testing::TestWithParam<SignatureRow>
{
};

TEST_P(GifSignature, InMemoryAndInFile)
{
    const SignatureRow& row = GetParam();
    EXPECT_EQ(PGifImageSource::isGif(row.bytes.data(), row.bytes.size()), row.expected);
    FilePtr f = fileWith(std::vector<uint8_t>(row.bytes.begin(), row.bytes.end()));
    EXPECT_EQ(PGifImageSource::isGifFile(f.get()), row.expected);
    EXPECT_EQ(ftell(f.get()), long(std::min<size_t>(row.bytes.size(), 3)));
}

INSTANTIATE_TEST_SUITE_P(Bytes, GifSignature, testing::ValuesIn(signatureRows),
                         [](const testing::TestParamInfo<SignatureRow>& info) { return info.param.name; });
}
