#include "rovazuz2a/commsslaes.h"

#include <string>

#include <gtest/gtest.h>

#include "rovazuz2a/tests/openssltool.h"

namespace {

std::string encryptOne(CommSSLAESEncrypt& e, const std::string& plain)
{
    e.addData(bytes(plain), plain.size());
    PBlock out;
    e.encrypt(out);
    return text(out);
}

std::string decryptOne(CommSSLAESDecrypt& d, const std::string& cipher, bool* ok = nullptr)
{
    d.addData(bytes(cipher), cipher.size());
    PBlock out;
    bool padded = d.decrypt(out);
    if (ok)
        *ok = padded;
    return text(out);
}

// The value after "<label>=" in openssl enc -P output.
std::string printedHex(const std::string& printed, const std::string& label)
{
    size_t at = printed.find(label + "=") + label.size() + 1;
    return printed.substr(at, printed.find('\n', at) - at);
}

class CommSSLAESChain : public ::testing::TestWithParam<bool>
{
};

// A guard's connection keeps one encryptor and one decryptor: every message goes on from the last
// ciphertext block of the one before, which openssl reproduces with that block as the IV.
TEST_P(CommSSLAESChain, MessagesFormOneCBCChainAcrossMessages)
{
    bool aes256 = GetParam();
    const char* cipherName = aes256 ? "-aes-256-cbc" : "-aes-128-cbc";
    const std::string material = "connection key material";
    const std::string salt = "\x10\x20\x30\x40\x50\x60\x70\x80";
    OpenSSLTool tool;
    tool.write("material", material);
    std::string derived = tool.printed({"enc", cipherName, "-md", "md5", "-P", "-S", toHex(salt), "-pass",
                                        "file:" + tool.path("material")});
    std::string keyHex = printedHex(derived, "key");
    std::string ivHex = printedHex(derived, "iv ");
    ASSERT_EQ(keyHex.size(), aes256 ? 64u : 32u);

    const std::string messages[] = {"first message, twenty-odd bytes", "exactly 16 bytes", "", "last"};
    CommSSLAESEncrypt encryptor(bytes(material), static_cast<int>(material.size()), aes256, bytes(salt));
    std::vector<std::string> ciphers;
    for (const std::string& m : messages) {
        tool.write("plain", m);
        std::string expected =
            tool.output({"enc", cipherName, "-K", keyHex, "-iv", ivHex, "-nosalt", "-in", tool.path("plain")});
        ciphers.push_back(encryptOne(encryptor, m));
        EXPECT_EQ(toHex(ciphers.back()), toHex(expected)) << m;
        ivHex = toHex(expected.substr(expected.size() - 16));
    }

    CommSSLAESDecrypt decryptor(bytes(material), static_cast<int>(material.size()), aes256, bytes(salt));
    for (size_t i = 0; i < ciphers.size(); ++i)
        EXPECT_EQ(decryptOne(decryptor, ciphers[i]), messages[i]);

    // Out of order, a message does not open: a fresh decryptor starts from the derived IV.
    CommSSLAESDecrypt fresh(bytes(material), static_cast<int>(material.size()), aes256, bytes(salt));
    EXPECT_NE(decryptOne(fresh, ciphers[1]), messages[1]);
    CommSSLAESEncrypt freshEncryptor(bytes(material), static_cast<int>(material.size()), aes256, bytes(salt));
    EXPECT_NE(encryptOne(freshEncryptor, messages[1]), ciphers[1]);

    // Key and IV given directly run the same chain.
    std::string key = fromHex(keyHex);
    std::string iv = fromHex(printedHex(derived, "iv "));
    CommSSLAESEncrypt direct(bytes(key), bytes(iv), aes256);
    EXPECT_EQ(encryptOne(direct, messages[0]), ciphers[0]);
    EXPECT_EQ(encryptOne(direct, messages[1]), ciphers[1]);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, CommSSLAESChain, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "AES256" : "AES128"; });

TEST(CommSSLAES, DecryptionWithTheWrongKeyIsReportedAndTheChainGoesOn)
{
    const uint8_t right[] = "right";
    const uint8_t wrong[] = "wrong";
    CommSSLAESEncrypt e(right, 5, false, nullptr);
    std::string c1 = encryptOne(e, "a message of thirty-two bytes...");
    std::string c2 = encryptOne(e, "second");

    CommSSLAESDecrypt bad(wrong, 5, false, nullptr);
    bool ok = true;
    std::string p1 = decryptOne(bad, c1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(p1.size(), c1.size() - 16);

    // The chaining value does not depend on the key: the right key picks up the chain after a failure.
    CommSSLAESDecrypt good(right, 5, false, nullptr);
    EXPECT_EQ(decryptOne(good, c1), "a message of thirty-two bytes...");
    EXPECT_EQ(decryptOne(good, c2), "second");
}

} // namespace
