#include "platform/sysinfo/sha256.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace
{
std::string hex(const sysinfo::Sha256Digest& d)
{
    std::string s;
    char b[3];
    for (uint8_t byte : d) {
        snprintf(b, sizeof b, "%02x", byte);
        s += b;
    }
    return s;
}

struct DigestRow
{
    const char* name;
    std::string data;
    const char* digest;
};

const DigestRow digestRows[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"ThreeBytes", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"LengthFillsPadding", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"LengthNeedsExtraBlock", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"MillionBytes", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256Digest : public testing::TestWithParam<DigestRow>
{
};

TEST_P(Sha256Digest, KnownAnswerWholeAndInPieces)
{
    const DigestRow& row = GetParam();
    EXPECT_EQ(hex(sysinfo::Sha256::digest(row.data)), row.digest);

    // Pieces of growing size cross the block bounds at every offset.
    sysinfo::Sha256 h;
    size_t pos = 0;
    for (size_t piece = 1; pos < row.data.size(); piece = piece % 97 + 1) {
        size_t n = std::min(piece, row.data.size() - pos);
        h.update(row.data.data() + pos, n);
        pos += n;
    }
    EXPECT_EQ(hex(h.finish()), row.digest);
}

INSTANTIATE_TEST_SUITE_P(Rows, Sha256Digest, testing::ValuesIn(digestRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct HmacRow
{
    const char* name;
    std::string key;
    std::string data;
    const char* mac;
};

// The test cases of RFC 4231.
const HmacRow hmacRows[] = {
    {"ShortKey", std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"TextKey", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"KeyLongerThanBlock", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

class Sha256Hmac : public testing::TestWithParam<HmacRow>
{
};

TEST_P(Sha256Hmac, KnownAnswer)
{
    const HmacRow& row = GetParam();
    EXPECT_EQ(hex(sysinfo::Sha256::hmac(row.key, row.data)), row.mac);
}

INSTANTIATE_TEST_SUITE_P(Rows, Sha256Hmac, testing::ValuesIn(hmacRows),
                         [](const auto& info) { return std::string(info.param.name); });
}
