#include "rovazuz2a/commjpegencode.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pjpegimagesource.h"

namespace
{
// Smooth colour gradients (rising and falling, never jumping) held in memory; counts the lines read and may fail on one of them.
class GradientSource : public PImageSource
{
public:
    GradientSource(int w, int h, int failAt = -1) : w(w), h(h), failAt(failAt) {}

    static uint8_t red(int x, int) { return ramp(x * 2); }
    static uint8_t green(int, int y) { return ramp(y * 3); }
    static uint8_t blue(int x, int y) { return ramp(64 + x + y); }

    int width() const override { return w; }
    int height() const override { return h; }
    void readLine(uint8_t* buffer) override
    {
        if (linesRead == failAt)
            throw PInternalError("source failed");
        for (int x = 0; x < w; ++x) {
            buffer[x * 3] = red(x, linesRead);
            buffer[x * 3 + 1] = green(x, linesRead);
            buffer[x * 3 + 2] = blue(x, linesRead);
        }
        ++linesRead;
    }

    int linesRead = 0;

private:
    static uint8_t ramp(int v) { return uint8_t(std::abs(v % 510 - 255)); }

    int w;
    int h;
    int failAt;
};

bool isCompleteJpeg(const PBlock& b)
{
    const uint8_t* p = b.ptr();
    size_t n = b.size();
    return n >= 4 && p[0] == 0xFF && p[1] == 0xD8 && p[n - 2] == 0xFF && p[n - 1] == 0xD9;
}

const int whole = -1;

struct RoundTripCase
{
    const char* name;
    int width;
    int height;
    int left; // whole: the whole picture through the short form
    int top;
    int right;
    int bottom;
    unsigned quality;
    int tolerance;
};

const RoundTripCase roundTripCases[] = {
    {"OnePixel", 1, 1, whole, 0, 0, 0, 90, 8},
    {"WholeBestQuality", 64, 48, whole, 0, 0, 0, 100, 6},
    {"WholeDefaultQuality", 64, 48, whole, 0, 0, 0, UINT_MAX, 12},
    {"RowsTenToTwenty", 40, 100, 0, 10, 40, 20, 95, 8},
    {"InnerRectangle", 120, 90, 17, 23, 101, 61, 95, 8},
    {"LastColumnAndRow", 30, 20, 29, 19, 30, 20, 95, 8},
    // Several working buffers full, so the stream is flushed more than once.
    {"ManyBuffers", 400, 300, whole, 0, 0, 0, 100, 6},
};

class CommJpegEncodeRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(CommJpegEncodeRoundTrip, DecodesToTheSourcePixels)
{
    const RoundTripCase& t = GetParam();
    GradientSource source(t.width, t.height);
    PBlock out;
    int left = t.left, top = t.top, right = t.right, bottom = t.bottom;
    if (t.left == whole) {
        encodeJpeg(out, source, t.quality);
        left = top = 0;
        right = t.width;
        bottom = t.height;
    } else {
        encodeJpeg(out, source, t.left, t.top, t.right, t.bottom, t.quality);
    }
    EXPECT_EQ(source.linesRead, t.height);
    ASSERT_TRUE(isCompleteJpeg(out));

    PJpegImageSource decoded(out.ptr(), out.size());
    ASSERT_EQ(decoded.width(), right - left);
    ASSERT_EQ(decoded.height(), bottom - top);
    std::vector<uint8_t> line(size_t(decoded.width()) * 3);
    int worst = 0;
    for (int y = top; y < bottom; ++y) {
        decoded.readLine(line.data());
        for (int x = left; x < right; ++x) {
            const uint8_t* p = &line[size_t(x - left) * 3];
            worst = std::max({worst, std::abs(p[0] - GradientSource::red(x, y)),
                              std::abs(p[1] - GradientSource::green(x, y)),
                              std::abs(p[2] - GradientSource::blue(x, y))});
        }
    }
    EXPECT_LE(worst, t.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommJpegEncodeRoundTrip, testing::ValuesIn(roundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

std::vector<uint8_t> encoded(unsigned quality, int size = 64)
{
    GradientSource source(size, size);
    PBlock out;
    encodeJpeg(out, source, quality);
    return std::vector<uint8_t>(out.ptr(), out.ptr() + out.size());
}

TEST(CommJpegEncode, QualityAboveOneHundredKeepsTheLibraryDefault)
{
    const std::vector<uint8_t> libraryDefault = encoded(75);
    const struct
    {
        unsigned quality;
        bool isDefault;
    } cases[] = {{0, false}, {100, false}, {101, true}, {UINT_MAX, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(encoded(c.quality) == libraryDefault, c.isDefault);
    }
    EXPECT_GT(encoded(100).size(), encoded(0).size());
}

// This picture compresses to exactly one working buffer: the last flush finds it empty and adds
// nothing to it.
TEST(CommJpegEncode, StreamOfExactlyOneBufferEndsWithItsMarker)
{
    GradientSource source(106, 93);
    PBlock out;
    encodeJpeg(out, source, 100);
    ASSERT_EQ(out.size(), 4096u);
    EXPECT_TRUE(isCompleteJpeg(out));
}

TEST(CommJpegEncode, ReplacesWhatTheBlockHeld)
{
    PBlock out;
    memset(out._realloc(5000), 0xAA, 5000);
    GradientSource source(16, 16);
    encodeJpeg(out, source, 80);
    EXPECT_EQ(std::vector<uint8_t>(out.ptr(), out.ptr() + out.size()), encoded(80, 16));
}

TEST(CommJpegEncode, RectangleOutsideTheImageIsRefusedAndTheBlockKept)
{
    const struct
    {
        const char* name;
        int left, top, right, bottom;
    } cases[] = {
        {"NegativeLeft", -1, 0, 10, 10},   {"NegativeTop", 0, -1, 10, 10},  {"RightPastWidth", 0, 0, 11, 10},
        {"BottomPastHeight", 0, 0, 10, 11}, {"EmptyWidth", 4, 0, 4, 10},     {"EmptyHeight", 0, 4, 10, 4},
        {"Reversed", 8, 8, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GradientSource source(10, 10);
        PBlock out;
        memset(out._realloc(3), 0x11, 3);
        try {
            encodeJpeg(out, source, c.left, c.top, c.right, c.bottom, 90);
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "encodeJpeg: rectangle outside the image");
        }
        EXPECT_EQ(out.size(), 3u);
        EXPECT_EQ(source.linesRead, 0);
    }
}

TEST(CommJpegEncode, EmptyPictureIsRefused)
{
    GradientSource source(0, 0);
    PBlock out;
    EXPECT_THROW(encodeJpeg(out, source, 90), PInternalError);
}

// Both errors leave with the compressor released, which the leak checker confirms.
TEST(CommJpegEncode, ErrorsOfTheSourceAndOfTheLibraryPassThrough)
{
    GradientSource failing(32, 32, 5);
    PBlock out;
    try {
        encodeJpeg(out, failing, 90);
        ADD_FAILURE() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "source failed");
    }

    GradientSource tooWide(70000, 1);
    try {
        encodeJpeg(out, tooWide, 90);
        ADD_FAILURE() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_EQ(std::string(e.message()).rfind("JPEG: ", 0), 0u) << e.message();
    }
}
}
