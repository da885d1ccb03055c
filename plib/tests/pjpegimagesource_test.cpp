#include "plib/pjpegimagesource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <jpeglib.h>
// after jpeglib.h, whose configuration decides the message codes
#include <jerror.h>

#include "plib/perror.h"
#include "plib/pjpegerror.h"
#include "plib/tests/pimagetestutil.h"

namespace
{
// Pixels of 1 (grey) or 3 (RGB) bytes, rows top first.
struct Picture
{
    int width;
    int height;
    int components;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * components]; }
};

// 16 x 16 in four flat 8 x 8 quadrants, so every JPEG block is one colour.
Picture quadrants(int components)
{
    static const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    static const uint8_t greys[4] = {0, 85, 170, 255};
    Picture p{16, 16, components, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int q = (y / 8) * 2 + x / 8;
            if (components == 1)
                p.pixels.push_back(greys[q]);
            else
                p.pixels.insert(p.pixels.end(), colours[q], colours[q] + 3);
        }
    }
    return p;
}

// Smooth colour gradients, big enough to span many blocks.
Picture gradient(int size)
{
    Picture p{size, size, 3, {}};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            p.pixels.insert(p.pixels.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(128)});
    }
    return p;
}

// Full quality, no chroma subsampling: decoding gives the pixels back within a few levels.
std::vector<uint8_t> encodeJpeg(const Picture& picture, bool progressive = false)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    auto body = [&] {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = JDIMENSION(picture.width);
        c.image_height = JDIMENSION(picture.height);
        c.input_components = picture.components;
        c.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 100, TRUE);
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        if (progressive)
            jpeg_simple_progression(&c);
        jpeg_start_compress(&c, TRUE);
        for (int y = 0; y < picture.height; ++y) {
            JSAMPROW row = const_cast<uint8_t*>(picture.at(0, y));
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
    };
    PJpegRun(body);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// A source over bytes in memory or in a file that lives as long as it.
struct JpegInput
{
    JpegInput(Input input, const std::vector<uint8_t>& bytes) : data(bytes)
    {
        if (input == Input::File) {
            file = fileWith(data);
            source = std::make_unique<PJpegImageSource>(file.get());
        } else {
            source = std::make_unique<PJpegImageSource>(data.data(), data.size());
        }
    }

    std::vector<uint8_t> data;
    FilePtr file;
    std::unique_ptr<PJpegImageSource> source;
};

std::vector<uint8_t> readAll(PImageSource& source)
{
    std::vector<uint8_t> rgb(size_t(source.width()) * source.height() * 3);
    for (int y = 0; y < source.height(); ++y)
        source.readLine(&rgb[size_t(y) * source.width() * 3]);
    return rgb;
}

// Counts the errors raised while it is installed.
class CountingCallback : public PError::Callback
{
public:
    explicit CountingCallback(std::vector<std::string>* seen) : seen(seen) {}
    void report(const char* message) override { seen->push_back(message); }

private:
    std::vector<std::string>* seen;
};

class JpegReports : public testing::Test
{
protected:
    void SetUp() override { PError::setCallback(new CountingCallback(&reports)); }
    void TearDown() override { PError::setCallback(nullptr); }

    std::vector<std::string> reports;
};

struct DecodeRow
{
    const char* name;
    int components;
    Input input;
};

const DecodeRow decodeRows[] = {
    {"ColourFromMemory", 3, Input::Memory},
    {"ColourFromFile", 3, Input::File},
    {"GreyFromMemory", 1, Input::Memory},
    {"GreyFromFile", 1, Input::File},
};

class JpegDecode : public testing::TestWithParam<DecodeRow>
{
};

TEST_P(JpegDecode, DeliversRgbLinesTopFirst)
{
    const DecodeRow& row = GetParam();
    Picture picture = quadrants(row.components);
    JpegInput in(row.input, encodeJpeg(picture));
    ASSERT_TRUE(in.source->started());
    ASSERT_EQ(in.source->width(), 16);
    ASSERT_EQ(in.source->height(), 16);
    std::vector<uint8_t> rgb = readAll(*in.source);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t* got = &rgb[(size_t(y) * 16 + x) * 3];
            for (int c = 0; c < 3; ++c) {
                int want = picture.at(x, y)[row.components == 1 ? 0 : c];
                EXPECT_NEAR(got[c], want, 3) << "x " << x << " y " << y << " channel " << c;
            }
            if (row.components == 1) {
                EXPECT_EQ(got[0], got[1]);
                EXPECT_EQ(got[1], got[2]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegDecode, testing::ValuesIn(decodeRows),
                         [](const testing::TestParamInfo<DecodeRow>& info) { return info.param.name; });

struct ErrorRow
{
    const char* name;
    std::vector<uint8_t> bytes;
    Input input;
    const char* expected;
};

const ErrorRow errorRows[] = {
    {"EmptyMemory", {}, Input::Memory, "JPEG: empty file"},
    {"EmptyFile", {}, Input::File, "JPEG: empty file"},
    {"NotAJpeg", {'G', 'I', 'F', '8', '9', 'a'}, Input::Memory, "JPEG: Not a JPEG file: starts with 0x47 0x49"},
    {"OnlyStartMarker", {0xFF, 0xD8}, Input::File, "JPEG: JPEG datastream contains no image"},
};

class JpegError : public testing::TestWithParam<ErrorRow>
{
};

TEST_P(JpegError, RaisesLibraryMessage)
{
    const ErrorRow& row = GetParam();
    try {
        JpegInput in(row.input, row.bytes);
        FAIL() << "constructed";
    } catch (const PAssert& e) {
        FAIL() << e.message();
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, JpegError, testing::ValuesIn(errorRows),
                         [](const testing::TestParamInfo<ErrorRow>& info) { return info.param.name; });

// A small picture whose frame header claims other dimensions, as a hostile file does.
std::vector<uint8_t> claiming(bool progressive, uint16_t width, uint16_t height)
{
    std::vector<uint8_t> bytes = encodeJpeg(quadrants(3), progressive);
    const uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == frame) {
            // marker, length (2), precision (1), height (2), width (2)
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

struct HostileRow
{
    const char* name;
    bool progressive;
    uint16_t width;
    uint16_t height;
    const char* expected;
};

const HostileRow hostileRows[] = {
    {"BaselineOfFourGigapixels", false, 65500, 65500, "JPEG: picture of 65500 x 65500 pixels exceeds the limit"},
    {"ProgressiveOfFourGigapixels", true, 65500, 65500, "JPEG: picture of 65500 x 65500 pixels exceeds the limit"},
    {"OneLineAboveThePixelLimit", false, 8192, 8193, "JPEG: picture of 8192 x 8193 pixels exceeds the limit"},
    {"ProgressiveBeyondTheMemoryLimit", true, 8192, 8192, "JPEG: Backing store not supported"},
};

class JpegHostileHeader : public testing::TestWithParam<HostileRow>
{
};

// The header is checked before libjpeg sets aside memory for the whole picture.
TEST_P(JpegHostileHeader, IsRefusedBeforeDecoding)
{
    const HostileRow& row = GetParam();
    std::vector<uint8_t> bytes = claiming(row.progressive, row.width, row.height);
    try {
        PJpegImageSource source(bytes.data(), bytes.size());
        FAIL() << "constructed " << source.width() << " x " << source.height();
    } catch (const PAssert& e) {
        FAIL() << e.message();
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, JpegHostileHeader, testing::ValuesIn(hostileRows),
                         [](const testing::TestParamInfo<HostileRow>& info) { return info.param.name; });

TEST(JpegImageSource, PictureAtThePixelLimitStarts)
{
    std::vector<uint8_t> bytes = claiming(false, 8192, 8192);
    PJpegImageSource source(bytes.data(), bytes.size());
    EXPECT_TRUE(source.started());
    EXPECT_EQ(source.width(), 8192);
    EXPECT_EQ(source.height(), 8192);
}

TEST_F(JpegReports, CutOffPictureDecodesWholeSilently)
{
    Picture picture = gradient(64);
    std::vector<uint8_t> bytes = encodeJpeg(picture);
    bytes.resize(bytes.size() * 6 / 10);
    for (Input input : {Input::Memory, Input::File}) {
        testing::internal::CaptureStderr();
        JpegInput in(input, bytes);
        ASSERT_EQ(in.source->height(), 64);
        std::vector<uint8_t> rgb = readAll(*in.source);
        in.source.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (int x = 0; x < 64; ++x)
            EXPECT_NEAR(rgb[size_t(x) * 3], picture.at(x, 0)[0], 4) << "first line, x " << x;
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(JpegReports, DestroyingAfterSomeLinesNeitherThrowsNorReports)
{
    std::vector<uint8_t> bytes = encodeJpeg(gradient(64));
    for (int linesRead : {0, 3}) {
        auto source = std::make_unique<PJpegImageSource>(bytes.data(), bytes.size());
        std::vector<uint8_t> line(64 * 3);
        for (int i = 0; i < linesRead; ++i)
            source->readLine(line.data());
        EXPECT_NO_THROW(source.reset());
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST(JpegImageSource, MaskedReadLeavesTheMaskAlone)
{
    std::vector<uint8_t> bytes = encodeJpeg(quadrants(3));
    PJpegImageSource source(bytes.data(), bytes.size());
    std::vector<uint8_t> line(16 * 3, 0x55);
    std::vector<uint8_t> mask(16, 0x77);
    source.readLineMasked(line.data(), mask.data());
    EXPECT_EQ(mask, std::vector<uint8_t>(16, 0x77));
    EXPECT_NEAR(line[0], 255, 3);
}

struct SignatureRow
{
    const char* name;
    std::vector<uint8_t> bytes;
    bool expected;
};

const SignatureRow signatureRows[] = {
    {"Nothing", {}, false},
    {"OneByte", {0xFF}, false},
    {"StartMarker", {0xFF, 0xD8}, true},
    {"StartMarkerAndMore", {0xFF, 0xD8, 0xFF, 0xE0}, true},
    {"EndMarker", {0xFF, 0xD9}, false},
    {"Swapped", {0xD8, 0xFF}, false},
};

class JpegSignature : public testing::TestWithParam<SignatureRow>
{
};

TEST_P(JpegSignature, InMemoryAndInFile)
{
    const SignatureRow& row = GetParam();
    EXPECT_EQ(PJpegImageSource::isJpeg(row.bytes.data(), row.bytes.size()), row.expected);
    FilePtr f = fileWith(row.bytes);
    EXPECT_EQ(PJpegImageSource::isJpegFile(f.get()), row.expected);
    EXPECT_EQ(ftell(f.get()), long(std::min<size_t>(row.bytes.size(), 2)));
}

INSTANTIATE_TEST_SUITE_P(Bytes, JpegSignature, testing::ValuesIn(signatureRows),
                         [](const testing::TestParamInfo<SignatureRow>& info) { return info.param.name; });

TEST(JpegErrorManager, SetsUpTheManagerItIsGiven)
{
    jpeg_error_mgr e;
    memset(&e, 0xAB, sizeof e);
    EXPECT_EQ(jpeg_std_error(&e), &e);
    EXPECT_EQ(e.trace_level, 0);
    EXPECT_EQ(e.num_warnings, 0);
    EXPECT_EQ(e.msg_code, 0);
    EXPECT_EQ(e.last_jpeg_message, JMSG_LASTMSGCODE - 1);
    EXPECT_STREQ(e.jpeg_message_table[JMSG_NOMESSAGE], "Bogus message code %d");
    EXPECT_EQ(e.addon_message_table, nullptr);
    EXPECT_EQ(e.first_addon_message, 0);
    EXPECT_EQ(e.last_addon_message, 0);
}

struct FormatRow
{
    const char* name;
    int code;
    int number;
    const char* text;
    const char* expected;
};

const FormatRow formatRows[] = {
    {"NumberParameter", JERR_BAD_COMPONENT_ID, 7, "", "Invalid component ID 7 in SOS"},
    {"TextParameter", JERR_TFILE_CREATE, 0, "/tmp/x", "Failed to create temporary file /tmp/x"},
    {"NoParameter", JERR_NO_IMAGE, 0, "", "JPEG datastream contains no image"},
    {"CodeBeyondTable", 9999, 0, "", "Bogus message code 9999"},
    {"CodeZero", 0, 5, "", "Bogus message code 0"},
};

class JpegMessageFormat : public testing::TestWithParam<FormatRow>
{
};

TEST_P(JpegMessageFormat, FormatsWithTheLibraryTable)
{
    const FormatRow& row = GetParam();
    jpeg_decompress_struct d{};
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    e.msg_code = row.code;
    if (*row.text)
        strcpy(e.msg_parm.s, row.text);
    else
        e.msg_parm.i[0] = row.number;
    char buffer[JMSG_LENGTH_MAX];
    e.format_message(reinterpret_cast<j_common_ptr>(&d), buffer);
    EXPECT_STREQ(buffer, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, JpegMessageFormat, testing::ValuesIn(formatRows),
                         [](const testing::TestParamInfo<FormatRow>& info) { return info.param.name; });

TEST(JpegErrorManager, CountsWarningsQuietlyAndResets)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&d);
    testing::internal::CaptureStderr();
    e.msg_code = JWRN_HIT_MARKER;
    e.emit_message(common, -1);
    e.emit_message(common, -1);
    e.msg_code = JTRC_EOI;
    e.emit_message(common, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(e.num_warnings, 2);
    e.reset_error_mgr(common);
    EXPECT_EQ(e.num_warnings, 0);
    EXPECT_EQ(e.msg_code, 0);
}

TEST(JpegErrorManager, LibraryErrorDestroysTheObjectAndRaisesOutsideIt)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    auto create = [&] { jpeg_create_decompress(&d); };
    PJpegRun(create);
    ASSERT_NE(d.mem, nullptr);
    auto misuse = [&] { jpeg_start_decompress(&d); };
    try {
        PJpegRun(misuse);
        FAIL() << "no error";
    } catch (const PInternalError& err) {
        EXPECT_STREQ(err.message(), "JPEG: Improper call to JPEG library in state 200");
    }
    EXPECT_EQ(d.mem, nullptr);
    EXPECT_EQ(d.global_state, 0);
}
}
