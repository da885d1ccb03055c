#include "rovazuz2a/commsslchksum.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

struct DigestCase
{
    const char* name;
    const char* opensslDigest;
    size_t size;
    std::function<std::unique_ptr<CommSSLChksum>()> make;
};

const DigestCase digestCases[] = {
    {"MD5", "-md5", 16, [] { return std::make_unique<CommSSLChksumMD5>(); }},
    {"SHA1", "-sha1", 20, [] { return std::make_unique<CommSSLChksumSHA1>(); }},
    {"SHA256", "-sha256", 32, [] { return std::make_unique<CommSSLChksumSHA256>(); }},
    {"SHA512", "-sha512", 64, [] { return std::make_unique<CommSSLChksumSHA512>(); }},
};

const std::string inputs[] = {"", "abc", std::string("binary\0\xff\x80 data", 14), std::string(1000, 'z')};

class CommSSLChksumKnownAnswer : public ::testing::TestWithParam<DigestCase>
{
};

TEST_P(CommSSLChksumKnownAnswer, MatchesOpensslFedWholeOrInPieces)
{
    const DigestCase& c = GetParam();
    OpenSSLTool tool;
    for (const std::string& input : inputs) {
        tool.write("data", input);
        std::string expected = tool.output({"dgst", c.opensslDigest, "-binary", tool.path("data")});
        ASSERT_EQ(expected.size(), c.size);

        std::unique_ptr<CommSSLChksum> whole = c.make();
        whole->addData(bytes(input), input.size());
        PBlock out;
        whole->chksum(out);
        EXPECT_EQ(toHex(text(out)), toHex(expected)) << input.size();

        std::unique_ptr<CommSSLChksum> pieces = c.make();
        for (size_t at = 0; at < input.size(); at += 7)
            pieces->addData(bytes(input) + at, std::min<size_t>(7, input.size() - at));
        PBlock out2;
        pieces->chksum(out2);
        EXPECT_EQ(text(out2), expected) << input.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Digests, CommSSLChksumKnownAnswer, ::testing::ValuesIn(digestCases),
                         [](const ::testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

TEST(CommSSLChksum, ResultReplacesWhatTheBlockHeldAndTheObjectIsSpent)
{
    PBlock out(100);
    CommSSLChksumMD5 md5;
    md5.chksum(out);
    EXPECT_EQ(toHex(text(out)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_THROW(md5.addData(bytes("x"), 1), PAssert);
    EXPECT_THROW(md5.chksum(out), PAssert);
}

TEST(CommSSLHMACSHA256, MatchesOpensslForShortAndLongKeys)
{
    OpenSSLTool tool;
    // A key longer than the 64-byte block is hashed first.
    const std::string keys[] = {"k", std::string("key\0with zero", 13), std::string(100, '\x5a')};
    for (const std::string& key : keys) {
        for (const std::string& input : inputs) {
            tool.write("data", input);
            std::string expected = tool.output(
                {"dgst", "-sha256", "-mac", "HMAC", "-macopt", "hexkey:" + toHex(key), "-binary", tool.path("data")});
            ASSERT_EQ(expected.size(), 32u);

            CommSSLHMACSHA256 mac(bytes(key), static_cast<int>(key.size()));
            size_t half = input.size() / 2;
            mac.addData(bytes(input), half);
            mac.addData(bytes(input) + half, input.size() - half);
            PBlock out(3);
            mac.chksum(out);
            EXPECT_EQ(toHex(text(out)), toHex(expected)) << key.size() << "/" << input.size();
        }
    }
}

TEST(CommSSLHMACSHA256, EmptyKeyIsAKey)
{
    // The published HMAC-SHA256 of an empty message under an empty key (openssl refuses an empty hexkey).
    CommSSLHMACSHA256 mac(nullptr, 0);
    PBlock out;
    mac.chksum(out);
    EXPECT_EQ(toHex(text(out)), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

} // namespace
