#include "rovazuz2a/commlzhl.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commstreamencryption.h"
#include "rovazuz2a/tests/commlzhltestdata.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes compressFrame(CommLZHL& codec, const Bytes& src)
{
    Bytes out(CommLZHL::calcMaxBuf(src.size()));
    out.resize(codec.compress(out.data(), src.data(), src.size()));
    return out;
}

Bytes decompressFrame(CommLZHL& codec, const Bytes& frame, size_t capacity)
{
    Bytes out(capacity);
    out.resize(codec.decompress(out.data(), capacity, frame.data(), frame.size()));
    return out;
}

// Message-like bytes: field names, small numbers and some noise, so both literals and matches occur.
Bytes messageLike(size_t n, uint32_t seed)
{
    static const char* const words[] = {"table", "seat", "raise", "fold", "player", "pot", "chips", "timeout"};
    std::mt19937 gen(seed);
    Bytes b;
    while (b.size() < n) {
        const std::string w = words[gen() % 8];
        b.insert(b.end(), w.begin(), w.end());
        for (int i = gen() % 6; i > 0; --i)
            b.push_back(static_cast<uint8_t>(gen()));
    }
    b.resize(n);
    return b;
}

// Both directions' key streams from one seed, counting what is taken.
class CountingEncryption : public CommStreamEncryption
{
public:
    explicit CountingEncryption(uint32_t seed) : sendGen(seed), receiveGen(seed) {}
    int nextReceiveByte() override
    {
        ++received;
        return static_cast<int>(receiveGen() & 0xFF);
    }
    int nextSendByte() override
    {
        ++sent;
        return static_cast<int>(sendGen() & 0xFF);
    }
    std::minstd_rand sendGen;
    std::minstd_rand receiveGen;
    size_t sent = 0;
    size_t received = 0;
};

struct VectorRow
{
    const char* name;
    int variant;
    Bytes source;
    Bytes frame;
};

const VectorRow vectorRows[] = {
    {"Empty32K", 16, {}, {0xFE, 0x80}},
    {"Empty16K", 14, {}, {0xFE, 0x80}},
    {"OneByte", 16, {0x61}, {0x8E, 0xFE, 0x80}},
    {"FourBytesStayLiterals", 14, Bytes(4, 0x61), {0x8E, 0x8E, 0x8E, 0x8E, 0xFE, 0x80}},
    {"TwelveBytes32K", 16, Bytes(12, 0x61), {0x8E, 0x16, 0x00, 0x7F, 0xA0}},
    {"TwelveBytes16K", 14, Bytes(12, 0x61), {0x8E, 0x16, 0x00, 0xFF, 0x40}},
};

class LZHLVectors : public testing::TestWithParam<VectorRow>
{
};

TEST_P(LZHLVectors, FreshCodecGivesTheFrameAndDecodesIt)
{
    const VectorRow& row = GetParam();
    CommLZHL sender(row.variant);
    CommLZHL receiver(row.variant);
    EXPECT_EQ(compressFrame(sender, row.source), row.frame);
    EXPECT_EQ(decompressFrame(receiver, row.frame, 64), row.source);
}

INSTANTIATE_TEST_SUITE_P(Frames, LZHLVectors, testing::ValuesIn(vectorRows),
                         [](const testing::TestParamInfo<VectorRow>& info) { return info.param.name; });

struct StreamRow
{
    const char* name;
    int variant;
    bool keyStream;
};

const StreamRow streamRows[] = {
    {"Wide", 16, false},
    {"Narrow", 14, false},
    {"WideKeyed", 16, true},
    {"NarrowKeyed", 14, true},
};

class LZHLStreams : public testing::TestWithParam<StreamRow>
{
};

// Frames of many sizes over one connection: far more than 8192 symbols, so codes are rebuilt many
// times; repeated text reaches back into earlier frames. With a key stream, the bytes on the wire
// are exactly the plain frames XORed with it, one key byte per byte on each side.
TEST_P(LZHLStreams, MultiFrameStreamRoundTrips)
{
    const StreamRow& row = GetParam();
    CountingEncryption senderKeys(7);
    CountingEncryption receiverKeys(7);
    CommLZHL sender(row.variant, row.keyStream ? &senderKeys : nullptr);
    CommLZHL receiver(row.variant, row.keyStream ? &receiverKeys : nullptr);
    CommLZHL plain(row.variant);
    std::minstd_rand keys(7);

    const Bytes text = messageLike(150000, 1);
    const Bytes noise = randomBytes(30000, 2);
    std::mt19937 gen(3);
    size_t wire = 0;
    size_t total = 0;
    for (size_t offset = 0, frame = 0; offset < text.size(); ++frame) {
        const size_t n = std::min<size_t>(gen() % 6000, text.size() - offset);
        Bytes source(text.begin() + offset, text.begin() + offset + n);
        if (frame % 5 == 0)
            source.insert(source.end(), noise.begin() + frame * 100, noise.begin() + frame * 100 + 700);
        offset += n;
        total += source.size();

        Bytes sent = compressFrame(sender, source);
        wire += sent.size();
        Bytes expected = compressFrame(plain, source);
        if (row.keyStream) {
            for (uint8_t& b : expected)
                b = static_cast<uint8_t>(b ^ (keys() & 0xFF));
        }
        ASSERT_EQ(sent, expected) << "frame " << frame;
        ASSERT_EQ(decompressFrame(receiver, sent, source.size()), source) << "frame " << frame;
    }
    EXPECT_LT(wire, total * 3 / 4);
    if (row.keyStream) {
        EXPECT_EQ(senderKeys.sent, wire);
        EXPECT_EQ(receiverKeys.received, wire);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LZHLStreams, testing::ValuesIn(streamRows),
                         [](const testing::TestParamInfo<StreamRow>& info) { return info.param.name; });

// After 4095 end symbols (empty frames) the next symbol is the 4096th: symbol 272 comes first with
// the new group bit counts, and the byte is coded with the new code, in which the equal counts put
// the larger symbols first (0 last).
TEST(LZHL, FirstRebuildComesBeforeThe4096thSymbol)
{
    CommLZHL sender(16);
    CommLZHL receiver(16);
    for (int i = 0; i < 4095; ++i) {
        const Bytes frame = compressFrame(sender, {});
        ASSERT_EQ(frame, (Bytes{0xFE, 0x80}));
        ASSERT_TRUE(decompressFrame(receiver, frame, 0).empty());
    }
    // 272 (9 bits), unary counts 0 x9, 1, 2, 3, 5, 5, 6, 7, byte 0 as 1111 1111010, 273 as 0000.
    const Bytes frame = compressFrame(sender, {0x00});
    EXPECT_EQ(frame, (Bytes{0xFE, 0x7F, 0xD5, 0x35, 0xFF, 0x40}));
    EXPECT_EQ(decompressFrame(receiver, frame, 1), (Bytes{0x00}));
    EXPECT_EQ(compressFrame(sender, {}), (Bytes{0x00}));
}

TEST(LZHL, RunOfOneByteBecomesLongMatches)
{
    CommLZHL sender(14);
    CommLZHL receiver(14);
    const Bytes run(3000, 0x20);
    const Bytes frame = compressFrame(sender, run);
    EXPECT_LT(frame.size(), 30u);
    EXPECT_EQ(decompressFrame(receiver, frame, run.size()), run);
}

// A repeat W - 1 bytes back is still found; W bytes back it is gone. The filler is one repeated byte,
// so that it leaves the repeated block's hash slot alone.
TEST(LZHL, MatchesReachBackOneByteLessThanTheWindow)
{
    for (int variant : {16, 14}) {
        const size_t window = variant == 16 ? 32768 : 16384;
        for (size_t distance : {window - 1, window}) {
            CommLZHL sender(variant);
            CommLZHL receiver(variant);
            const Bytes block = randomBytes(100, 9);
            const Bytes filler(distance - block.size(), 'z');
            const Bytes frames[] = {block, filler, block};
            size_t last = 0;
            for (const Bytes& source : frames) {
                const Bytes frame = compressFrame(sender, source);
                ASSERT_EQ(decompressFrame(receiver, frame, source.size()), source);
                last = frame.size();
            }
            if (distance < window)
                EXPECT_LT(last, 10u) << variant;
            else
                EXPECT_GT(last, 100u) << variant;
        }
    }
}

struct BadFrameRow
{
    const char* name;
    Bytes frame;
    size_t capacity;
    const char* error;
};

const char* const frameError = "CommLZHL: error decompressing frame";

const BadFrameRow badFrameRows[] = {
    {"CutShort", {0x8E, 0x16, 0x00, 0x7F}, 64, frameError},
    {"OverCapacity", {0x8E, 0x16, 0x00, 0x7F, 0xA0}, 11, frameError},
    {"NoBytes", {}, 64, frameError},
    {"CodePastTheSymbols", {0xFF, 0x00}, 64, frameError},
    {"DistanceZero", {0x16, 0x00, 0x3F, 0xA0}, 64, frameError},
    {"DistanceBeforeFirstByte", {0x16, 0x00, 0x7F, 0xA0}, 64, frameError},
    {"GroupOfNineBits", {0xFE, 0x7F, 0xFF, 0x00, 0x7C, 0x00}, 64, "Encoder"},
    {"GroupPositionsPast528", {0xFE, 0x7F, 0xFE, 0x00, 0xFC}, 64, "Encoder"},
};

class LZHLBadFrames : public testing::TestWithParam<BadFrameRow>
{
};

TEST_P(LZHLBadFrames, AreRefused)
{
    const BadFrameRow& row = GetParam();
    CommLZHL receiver(16);
    Bytes out(row.capacity);
    try {
        receiver.decompress(out.data(), row.capacity, row.frame.data(), row.frame.size());
        FAIL() << "decoded";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), row.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, LZHLBadFrames, testing::ValuesIn(badFrameRows),
                         [](const testing::TestParamInfo<BadFrameRow>& info) { return info.param.name; });

TEST(LZHL, CompressNeverWritesPastItsDestination)
{
    CommLZHL sender(16);
    uint8_t dst[3] = {};
    const uint8_t src[] = {0x61, 0x62};
    try {
        sender.compress(dst, sizeof dst, src, sizeof src);
        FAIL() << "compressed";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "Encoder");
    }
}

// A frame that would not fit is refused without a trace: no key-stream byte is taken and the next
// frames are those a fresh codec gives.
TEST(LZHL, AFrameThatDoesNotFitLeavesTheCompressorAsItWas)
{
    for (int variant : {16, 14}) {
        SCOPED_TRACE(variant);
        CountingEncryption keys(3);
        CountingEncryption freshKeys(3);
        CommLZHL sender(variant, &keys);
        CommLZHL fresh(variant, &freshKeys);
        const Bytes noise = randomBytes(20000, 4);
        Bytes out(CommLZHL::calcMaxBuf(noise.size()));
        EXPECT_EQ(sender.compressWithin(out.data(), 1000, noise.data(), noise.size()), 0u);
        EXPECT_EQ(keys.sent, 0u);
        const Bytes text = messageLike(30000, 2);
        EXPECT_EQ(compressFrame(sender, text), compressFrame(fresh, text));
        Bytes within(CommLZHL::calcMaxBuf(noise.size()));
        within.resize(sender.compressWithin(within.data(), within.size(), noise.data(), noise.size()));
        EXPECT_EQ(within, compressFrame(fresh, noise));
        EXPECT_EQ(keys.sent, freshKeys.sent);
    }
}

TEST(LZHL, BufferSizes)
{
    EXPECT_EQ(CommLZHL::calcMaxBuf(0), 32u);
    EXPECT_EQ(CommLZHL::calcMaxBuf(64000), 96032u);
    // 12-bit codes for every byte and the end symbol, 36 bits of code rebuild per 4096 symbols.
    EXPECT_EQ(CommLZHL::calcMaxSource(65535), 43656u);
    EXPECT_EQ(CommLZHL::calcMaxSource(30032), 20005u);
}
}
