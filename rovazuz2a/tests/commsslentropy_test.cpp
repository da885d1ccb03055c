#include "rovazuz2a/commsslentropy.h"

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commsslchksum.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

std::string sha1(const std::string& data)
{
    CommSSLChksumSHA1 sha;
    sha.addData(bytes(data), data.size());
    PBlock out;
    sha.chksum(out);
    return text(out);
}

std::string xorOf(const std::string& a, const std::string& b)
{
    std::string r = a;
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char>(r[i] ^ b[i]);
    return r;
}

void add(CommSSLEntropy& e, const std::string& data, double estimate)
{
    e.addEntropy(bytes(data), data.size(), estimate);
}

std::string extracted(CommSSLEntropy& e)
{
    PBlock out;
    e.extract(out);
    return text(out);
}

const std::string x63(63, 'x'), y63(63, 'y');

TEST(CommSSLEntropy, SixtyFourthByteHashesThePool)
{
    CommSSLEntropy e(1024);
    add(e, x63, 8);
    EXPECT_EQ(e.outputSize(), 0u);
    add(e, "b", 0);
    // 8 bits, least significant first: the digest's first byte.
    EXPECT_EQ(toHex(extracted(e)), toHex(sha1("b" + x63).substr(0, 1)));
    EXPECT_EQ(e.outputSize(), 0u);
}

TEST(CommSSLEntropy, EstimateBelowOneBitCarriesOverAndThePoolStays)
{
    CommSSLEntropy e(1024);
    add(e, x63, 0.5);
    add(e, "a", 0.4);
    EXPECT_EQ(e.outputSize(), 0u);
    // The old pool stays; new input is XORed over it from the start.
    add(e, y63, 7.2);
    add(e, "z", 0);
    EXPECT_EQ(toHex(extracted(e)), toHex(sha1("z" + xorOf(x63, y63)).substr(0, 1)));
}

TEST(CommSSLEntropy, FullOutputDropsItsOldestBytes)
{
    CommSSLEntropy e(2);
    add(e, x63, 160);
    add(e, "q", 0);
    std::string digest = sha1("q" + x63);
    EXPECT_EQ(toHex(extracted(e)), toHex(digest.substr(18, 2)));

    CommSSLEntropy big(100);
    add(big, x63, 200); // at most 160 bits a hash
    add(big, "q", 0);
    ASSERT_EQ(big.outputSize(), 20u);
    uint8_t newest[3];
    big.takeBytes(newest, 3);
    EXPECT_EQ(toHex(std::string(reinterpret_cast<char*>(newest), 3)), toHex(digest.substr(17, 3)));
    EXPECT_EQ(big.outputSize(), 17u);
    EXPECT_THROW(big.takeBytes(newest, 18), PAssert);
    EXPECT_EQ(toHex(extracted(big)), toHex(digest.substr(0, 17)));
}

struct PointCase
{
    const char* name;
    int32_t lastX, lastY; // the eighth point
    size_t outputBytes;
};

class CommSSLEntropyPoints : public testing::TestWithParam<PointCase>
{
};

// Seven diagonal moves with growing steps fill 56 pool bytes; an eighth counted point overflows the
// pool with 12.8 bits of estimate, which gives one byte.
TEST_P(CommSSLEntropyPoints, OnlyNewMovesAlongBothAxesCount)
{
    CommSSLEntropy e(1024);
    for (int32_t i = 1; i <= 7; ++i)
        e.addPoint(i * i, i * i + 7 * i);
    EXPECT_EQ(e.outputSize(), 0u);
    e.addPoint(GetParam().lastX, GetParam().lastY);
    EXPECT_EQ(e.outputSize(), GetParam().outputBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommSSLEntropyPoints,
                         testing::Values(PointCase{"NewMove", 64, 120, 1}, PointCase{"SamePoint", 49, 98, 0},
                                         PointCase{"AlongXOnly", 64, 98, 0}, PointCase{"AlongYOnly", 49, 120, 0},
                                         PointCase{"RepeatsStepInX", 62, 120, 0},
                                         PointCase{"RepeatsStepInY", 64, 118, 0}),
                         [](const auto& info) { return info.param.name; });

} // namespace
