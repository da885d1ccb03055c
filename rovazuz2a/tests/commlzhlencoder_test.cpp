#include "rovazuz2a/commlzhlencoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commstreamencryption.h"

namespace
{
using Symbol = CommLZHLEncoder::Symbol;

// Hands out a fixed sending stream and counts what is taken from each stream.
class FakeEncryption : public CommStreamEncryption
{
public:
    explicit FakeEncryption(bool* destroyed = nullptr) : destroyed(destroyed) {}
    ~FakeEncryption() override
    {
        if (destroyed)
            *destroyed = true;
    }
    int nextReceiveByte() override
    {
        ++received;
        return 0xEE;
    }
    int nextSendByte() override { return sendStream[sent++ % 3]; }

    const int sendStream[3] = {0x0F, 0xF0, 0xFF};
    int sent = 0;
    int received = 0;

private:
    bool* destroyed;
};

struct CodeRow
{
    int symbol;
    int length;
    unsigned code;
};

const CodeRow codeRows[] = {
    {256, 6, 0x00},  {259, 6, 0x03},  {260, 7, 0x08},  {271, 7, 0x13},  {0, 7, 0x14},    {32, 7, 0x15},
    {48, 7, 0x16},   {255, 7, 0x17},  {1, 8, 0x30},    {31, 8, 0x4E},   {33, 8, 0x4F},   {162, 8, 0xCF},
    {163, 9, 0x1A0}, {254, 9, 0x1FB}, {272, 9, 0x1FC}, {273, 9, 0x1FD},
};

class LZHLInitialCode : public testing::TestWithParam<CodeRow>
{
};

TEST_P(LZHLInitialCode, FreshEncoderCodesSymbol)
{
    const CodeRow& row = GetParam();
    CommLZHLEncoder encoder(nullptr);
    const Symbol& s = encoder.stats.symbols[row.symbol];
    EXPECT_EQ(s.length, row.length);
    EXPECT_EQ(s.code, row.code);
}

INSTANTIATE_TEST_SUITE_P(Symbols, LZHLInitialCode, testing::ValuesIn(codeRows),
                         [](const testing::TestParamInfo<CodeRow>& info) {
                             return "Symbol" + std::to_string(info.param.symbol);
                         });

bool isPrefix(const Symbol& shorter, const Symbol& longer)
{
    return shorter.length <= longer.length && (longer.code >> (longer.length - shorter.length)) == shorter.code;
}

TEST(LZHLEncoder, InitialCodeIsPrefixFreeWithTwoNineBitWordsLeft)
{
    std::span<const Symbol, CommLZHLEncoder::symbolCount> code = CommLZHLEncoder::initialCode();
    double kraft = 0;
    for (int a = 0; a < CommLZHLEncoder::symbolCount; ++a) {
        ASSERT_GE(code[a].length, 6) << a;
        ASSERT_LE(code[a].length, 9) << a;
        ASSERT_LT(code[a].code, 1u << code[a].length) << a;
        kraft += 1.0 / (1 << code[a].length);
        for (int b = 0; b < CommLZHLEncoder::symbolCount; ++b) {
            if (a != b) {
                ASSERT_FALSE(isPrefix(code[a], code[b])) << a << " is a prefix of " << b;
            }
        }
    }
    EXPECT_EQ(kraft, 1.0 - 2.0 / 512);
    for (unsigned unused : {0x1FEu, 0x1FFu}) {
        EXPECT_TRUE(std::none_of(code.begin(), code.end(),
                                 [unused](const Symbol& s) { return s.length == 9 && s.code == unused; }));
    }
}

TEST(LZHLEncoder, FreshStateIsEmpty)
{
    FakeEncryption encryption;
    CommLZHLEncoder encoder(&encryption);
    EXPECT_EQ(encoder.position, 0u);
    EXPECT_EQ(encoder.stats.countdown, 4096);
    EXPECT_TRUE(std::all_of(encoder.stats.counts.get(), encoder.stats.counts.get() + 274,
                            [](int16_t c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(encoder.hashTable.get(), encoder.hashTable.get() + 8192,
                            [](uint16_t h) { return h == 0xFFFF; }));
    std::span<const Symbol, 274> code = CommLZHLEncoder::initialCode();
    EXPECT_TRUE(std::equal(code.begin(), code.end(), encoder.stats.symbols.get(), [](const Symbol& a, const Symbol& b) {
        return a.length == b.length && a.code == b.code;
    }));
    EXPECT_EQ(encoder.encryption, &encryption);
    EXPECT_EQ(encryption.sent + encryption.received, 0);
}

TEST(LZHLEncoder, EncodersDifferOnlyInTheirEncryption)
{
    FakeEncryption first;
    FakeEncryption second;
    CommLZHLEncoder a(&first);
    CommLZHLEncoder b(&second);
    EXPECT_NE(a.encryption, b.encryption);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.stats.countdown, b.stats.countdown);
    EXPECT_TRUE(std::equal(a.stats.counts.get(), a.stats.counts.get() + 274, b.stats.counts.get()));
    EXPECT_TRUE(std::equal(a.hashTable.get(), a.hashTable.get() + 8192, b.hashTable.get()));
    EXPECT_EQ(memcmp(a.stats.symbols.get(), b.stats.symbols.get(), 274 * sizeof(Symbol)), 0);
}

TEST(LZHLEncoder, OutputBytesAreMaskedWithTheSendingStreamOnly)
{
    CommLZHLEncoder plain(nullptr);
    for (int byte : {0x00, 0x5A, 0xFF})
        EXPECT_EQ(plain.outputByte(uint8_t(byte)), byte);

    FakeEncryption encryption;
    CommLZHLEncoder encrypted(&encryption);
    std::vector<int> out;
    for (int byte : {0x00, 0x00, 0x00, 0x5A})
        out.push_back(encrypted.outputByte(uint8_t(byte)));
    EXPECT_EQ(out, (std::vector<int>{0x0F, 0xF0, 0xFF, 0x55}));
    EXPECT_EQ(encryption.received, 0);
}

TEST(LZHLEncoder, DestroyingLeavesTheEncryptionAlone)
{
    bool destroyed = false;
    FakeEncryption encryption(&destroyed);
    {
        CommLZHLEncoder encoder(&encryption);
    }
    EXPECT_FALSE(destroyed);
}

struct HashRow
{
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t expected;
};

const HashRow hashRows[] = {
    {"Zeros", {0, 0, 0, 0, 0}, 4},
    {"OneFirst", {1, 0, 0, 0, 0}, 8004},
    {"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 5173},
    {"Letters", {'a', 'b', 'c', 'd', 'e'}, 2606},
    {"SixthByteIgnored", {'a', 'b', 'c', 'd', 'e', 'z'}, 2606},
};

class LZHLHash : public testing::TestWithParam<HashRow>
{
};

TEST_P(LZHLHash, IndexOfFiveBytes)
{
    EXPECT_EQ(CommLZHLEncoder::hashIndex(GetParam().bytes.data()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LZHLHash, testing::ValuesIn(hashRows),
                         [](const testing::TestParamInfo<HashRow>& info) { return info.param.name; });
}
