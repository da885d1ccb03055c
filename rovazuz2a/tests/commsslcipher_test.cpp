#include "rovazuz2a/commsslcipher.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commsslaes.h"
#include "rovazuz2a/commsslcipher3.h"
#include "rovazuz2a/tests/openssltool.h"

namespace {

enum class Kind
{
    aes128,
    aes256,
    des,
    tripleDes,
    rc4
};

struct CipherCase
{
    const char* name;
    Kind kind;
    const char* opensslCipher;
    const char* password;
    const char* salt; // 8 bytes, or null
};

const CipherCase cipherCases[] = {
    {"AES128Salted", Kind::aes128, "aes-128-cbc", "guard key material", "\x01\x23\x45\x67\x89\xab\xcd\xef"},
    {"AES128Unsalted", Kind::aes128, "aes-128-cbc", "k", nullptr},
    {"AES256Salted", Kind::aes256, "aes-256-cbc", "longer key material for AES-256", "saltsalt"},
    {"DES", Kind::des, "des-cbc", "INSTALL=abc;MAC=00:11:22;SYSVOL=1;", nullptr},
    {"TripleDES", Kind::tripleDes, "des-ede3-cbc", "triple password", nullptr},
    {"RC4Salted", Kind::rc4, "rc4", "block key", "\xf0\x0f\x11\x22\x33\x44\x55\x66"},
    {"RC4Unsalted", Kind::rc4, "rc4", "stream password", nullptr},
};

// The ciphertext that the openssl command line makes with a password-derived key (EVP_BytesToKey, MD5).
std::string opensslEncrypt(const OpenSSLTool& tool, const CipherCase& c, const std::string& plain)
{
    tool.write("password", c.password);
    tool.write("plain", plain);
    std::vector<std::string> args{"enc",  std::string("-") + c.opensslCipher,
                                  "-md",  "md5",
                                  "-pass", "file:" + tool.path("password"),
                                  "-in",  tool.path("plain"),
                                  "-provider", "legacy",
                                  "-provider", "default"};
    if (c.salt) {
        args.push_back("-S");
        args.push_back(toHex(std::string(c.salt, 8)));
    }
    else {
        args.push_back("-nosalt");
    }
    // A salt given with -S is not written in front of the ciphertext.
    return tool.output(args);
}

const uint8_t* saltOf(const CipherCase& c)
{
    return reinterpret_cast<const uint8_t*>(c.salt);
}

// Feeds the data in the given number of pieces.
template <class Cipher>
void feed(Cipher& cipher, const std::string& data, int pieces)
{
    size_t step = data.size() / pieces + 1;
    for (size_t at = 0; at < data.size(); at += step)
        cipher.addData(bytes(data) + at, std::min(step, data.size() - at));
}

template <class Encrypt>
std::string blockEncrypt(Encrypt&& e, const std::string& plain, int pieces)
{
    feed(e, plain, pieces);
    PBlock out;
    e.encrypt(out);
    return text(out);
}

template <class Decrypt>
std::string blockDecrypt(Decrypt&& d, const std::string& cipher, int pieces)
{
    feed(d, cipher, pieces);
    PBlock out;
    EXPECT_TRUE(d.decrypt(out));
    return text(out);
}

std::string ourEncrypt(const CipherCase& c, const std::string& plain, int pieces)
{
    const uint8_t* pw = reinterpret_cast<const uint8_t*>(c.password);
    int pwLen = static_cast<int>(strlen(c.password));
    switch (c.kind) {
    case Kind::aes128:
    case Kind::aes256:
        return blockEncrypt(CommSSLAESEncrypt(pw, pwLen, c.kind == Kind::aes256, saltOf(c)), plain, pieces);
    case Kind::des:
        return blockEncrypt(CommSSLDESEncrypt(c.password), plain, pieces);
    case Kind::tripleDes:
        return blockEncrypt(CommSSL3DESEncrypt(c.password), plain, pieces);
    case Kind::rc4: {
        CommSSLRC4Encrypt rc4(c.password, saltOf(c));
        PBlock out;
        size_t half = plain.size() / 2;
        rc4.encrypt(bytes(plain), half, out);
        rc4.encrypt(bytes(plain) + half, plain.size() - half, out);
        return text(out);
    }
    }
    return {};
}

std::string ourDecrypt(const CipherCase& c, const std::string& cipher, int pieces)
{
    const uint8_t* pw = reinterpret_cast<const uint8_t*>(c.password);
    int pwLen = static_cast<int>(strlen(c.password));
    switch (c.kind) {
    case Kind::aes128:
    case Kind::aes256:
        return blockDecrypt(CommSSLAESDecrypt(pw, pwLen, c.kind == Kind::aes256, saltOf(c)), cipher, pieces);
    case Kind::des:
        return blockDecrypt(CommSSLDESDecrypt(c.password), cipher, pieces);
    case Kind::tripleDes:
        return blockDecrypt(CommSSL3DESDecrypt(c.password), cipher, pieces);
    case Kind::rc4: {
        CommSSLRC4Decrypt rc4(pw, strlen(c.password), saltOf(c));
        std::string out(cipher.size(), '\0');
        rc4.decrypt(bytes(cipher), cipher.size(), reinterpret_cast<uint8_t*>(out.data()));
        return out;
    }
    }
    return {};
}

class CommSSLCipherKnownAnswer : public ::testing::TestWithParam<CipherCase>
{
};

TEST_P(CommSSLCipherKnownAnswer, MatchesOpensslAndDecryptsBack)
{
    const CipherCase& c = GetParam();
    OpenSSLTool tool;
    std::string pattern = "plain text with a zero \0 byte and some length to it, for the ciphers...";
    pattern += std::string(1, '\0') + "\xff\x80";
    for (size_t len : {0, 1, 7, 8, 15, 16, 17, 63}) {
        std::string plain = pattern.substr(0, len);
        std::string expected = opensslEncrypt(tool, c, plain);
        for (int pieces : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << "length " << len << ", pieces " << pieces);
            EXPECT_EQ(toHex(ourEncrypt(c, plain, pieces)), toHex(expected));
            EXPECT_EQ(toHex(ourDecrypt(c, expected, pieces)), toHex(plain));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CommSSLCipherKnownAnswer, ::testing::ValuesIn(cipherCases),
                         [](const ::testing::TestParamInfo<CipherCase>& info) { return info.param.name; });

TEST(CommSSLCipher, BlockCiphersPadToWholeBlocks)
{
    const uint8_t material[] = "m";
    for (size_t len : {0, 15, 16}) {
        std::string plain(len, 'x');
        EXPECT_EQ(ourEncrypt(cipherCases[1], plain, 1).size(), (len / 16 + 1) * 16) << len;
        EXPECT_EQ(ourEncrypt(cipherCases[3], plain, 1).size(), (len / 8 + 1) * 8) << len;
    }
    CommSSLAESEncrypt aes(material, 1, false, nullptr);
    PBlock out;
    aes.encrypt(out);
    EXPECT_EQ(out.size(), 16u);
}

TEST(CommSSLCipher, DirectKeyAndIVMatchPasswordDerivation)
{
    OpenSSLTool tool;
    tool.write("password", "triple password");
    std::string derived = tool.printed({"enc", "-des-ede3-cbc", "-md", "md5", "-nosalt", "-P", "-pass",
                                        "file:" + tool.path("password")});
    // "key=<hex>\niv =<hex>\n"
    size_t k = derived.find("key=") + 4, v = derived.find("iv =") + 4;
    std::string key = fromHex(derived.substr(k, derived.find('\n', k) - k));
    std::string iv = fromHex(derived.substr(v, derived.find('\n', v) - v));
    ASSERT_EQ(key.size(), 24u);
    ASSERT_EQ(iv.size(), 8u);

    std::string plain = "stored password";
    std::string cipher = blockEncrypt(CommSSL3DESEncrypt(bytes(key), bytes(iv)), plain, 1);
    EXPECT_EQ(cipher, ourEncrypt(cipherCases[4], plain, 1));
    EXPECT_EQ(blockDecrypt(CommSSL3DESDecrypt(bytes(key), bytes(iv)), cipher, 1), plain);
}

TEST(CommSSLCipher, WrongKeyLosesTheLastBlockAndSaysSo)
{
    std::string plain = "a password of some twenty-odd bytes";
    std::string cipher = ourEncrypt(cipherCases[3], plain, 1);
    CommSSLDESDecrypt wrong("another machine");
    wrong.addData(bytes(cipher), cipher.size());
    PBlock out;
    EXPECT_FALSE(wrong.decrypt(out));
    EXPECT_EQ(out.size(), cipher.size() - 8);
    EXPECT_NE(text(out), plain.substr(0, out.size()));
}

TEST(CommSSLCipher, OneMessageObjectsRefuseFurtherUse)
{
    CommSSLDESEncrypt des("pw");
    PBlock out;
    des.encrypt(out);
    EXPECT_THROW(des.addData(bytes("x"), 1), PAssert);
    EXPECT_THROW(des.encrypt(out), PAssert);
}

TEST(CommSSLCipher, RC4IsOneRunningStream)
{
    const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CommSSLRC4Encrypt whole("key", salt);
    PBlock one;
    whole.encrypt(bytes("abc"), 3, one);

    CommSSLRC4Encrypt bytewise("key", salt);
    PBlock three;
    for (int i = 0; i < 3; ++i)
        bytewise.encrypt(bytes("abc") + i, 1, three);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(text(one), text(three));

    CommSSLRC4Decrypt back("key", salt);
    uint8_t plain[3];
    back.decrypt(one.ptr(), 1, plain);
    back.decrypt(one.ptr() + 1, 2, plain + 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 3), "abc");
}

TEST(CommSSLStreamDecrypt, DecryptsSubscriptionNamesSaltedWithTheFirstEightCharacters)
{
    OpenSSLTool tool;
    const char salt[] = "subscriptionsalt";
    CipherCase rc4{"", Kind::rc4, "rc4", "table password", salt};
    std::string plain = std::string("table\0name", 10);
    std::string cipher = opensslEncrypt(tool, rc4, plain);

    CommSSLStreamDecrypt decrypt("table password", strlen("table password"), salt);
    PString out("previous");
    decrypt.decrypt(bytes(cipher), cipher.size(), out);
    ASSERT_EQ(out.length(), plain.size());
    EXPECT_EQ(std::string(out.c_str(), out.length()), plain);

    PString empty("x");
    decrypt.decrypt(bytes(cipher), 0, empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_THROW(CommSSLStreamDecrypt("p", 1, "short"), PAssert);
}

} // namespace
