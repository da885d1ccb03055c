#include "rovazuz2a/commsslsysinfo.h"

#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/sysinfo/machineidentity.h"
#include "platform/sysinfo/tests/sysinfotestutil.h"
#include "plib/perror.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslcipher.h"
#include "rovazuz2a/commsslguardsettings.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace {

using Pairs = std::vector<PNameValue>;

const char* const decryptionError = "CommSSLSystemInfo::decryptPassword(): decryption error";

// The ciphertext of raw bytes under a key text written out by hand.
std::string desOf(const char* keyText, const void* bytes, size_t len)
{
    CommSSLDESEncrypt des(keyText);
    des.addData(static_cast<const uint8_t*>(bytes), len);
    PBlock out;
    des.encrypt(out);
    return std::string(reinterpret_cast<const char*>(out.ptr()), out.size());
}

std::string encrypted(const Pairs& pairs, const char* password)
{
    PBlock out;
    CommSSLSystemInfo::encryptPassword(out, pairs, password);
    return std::string(reinterpret_cast<const char*>(out.ptr()), out.size());
}

std::string base64(const std::string& bytes)
{
    PString out;
    CommSSLBase64::encode(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return out.c_str();
}

// n characters, each one of the set.
bool allOf(const std::string& text, size_t n, const char* set)
{
    return text.size() == n && text.find_first_not_of(set) == std::string::npos;
}

const char* const alnum = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string errorOf(void (*call)(const std::string&), const std::string& arg)
{
    try {
        call(arg);
    } catch (const PAssert&) {
        return "PAssert";
    } catch (const PError& e) {
        return e.message();
    }
    return "";
}

// Identifier stores in a private folder, settings back to their defaults at the end.
class CommSSLSystemInfoTest : public testing::Test
{
protected:
    ~CommSSLSystemInfoTest() override { CommSSLGuardSettings::reset(); }

    Pairs machine() const
    {
        Pairs pairs;
        CommSSLSystemInfo::getSystemInfo(pairs);
        return pairs;
    }

    SysInfoTempDir dir;
    ScopedEnv xdg{"XDG_CONFIG_HOME", dir.path("config")};
};

struct KeyTextRow
{
    const char* name;
    Pairs pairs;
    const char* keyText;
};

const KeyTextRow keyTextRows[] = {
    {"SortedByName", {{"SYSVOL", "S"}, {"MAC", "M"}, {"INSTALL", "I"}}, "INSTALL=I;MAC=M;SYSVOL=S;"},
    {"ThenByValue", {{"a", "2"}, {"a", "10"}, {"a", "1"}}, "a=1;a=10;a=2;"},
    {"UpperCaseBeforeLower", {{"b", "x"}, {"B", "y"}, {"a", "z"}}, "B=y;a=z;b=x;"},
    {"BytesCompareUnsigned", {{"\xC3\xA9", "1"}, {"z", "2"}}, "z=2;\xC3\xA9=1;"},
    {"NamePrefixFirst", {{"ab", "1"}, {"a", "2"}}, "a=2;ab=1;"},
    {"NoPairs", {}, ""},
};

class CommSSLSystemInfoKeyText : public testing::TestWithParam<KeyTextRow>
{
};

TEST_P(CommSSLSystemInfoKeyText, KeysTheCipherInAnyOrder)
{
    const KeyTextRow& row = GetParam();
    const char* password = "pw";
    std::string expected = desOf(row.keyText, password, strlen(password) + 1);
    EXPECT_EQ(encrypted(row.pairs, password), expected);
    Pairs reversed(row.pairs.rbegin(), row.pairs.rend());
    EXPECT_EQ(encrypted(reversed, password), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommSSLSystemInfoKeyText, testing::ValuesIn(keyTextRows),
                         [](const testing::TestParamInfo<KeyTextRow>& info) { return std::string(info.param.name); });

TEST(CommSSLSystemInfoPassword, RoundTripsInBothForms)
{
    const Pairs pairs = {{"INSTALL", "0123456789ABCDEF"}, {"MAC", "00:11:22:33:44:55"}, {"SYSVOL", "ABCDEF012345"}};
    const std::string longPassword(100, 'x');
    const struct
    {
        const char* password;
        size_t cipherLength;
    } rows[] = {{"", 8}, {"secret", 8}, {"exactly8", 16}, {"p\xC3\xA4ss w=rd;@", 16}, {longPassword.c_str(), 104}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.password);
        std::string cipher = encrypted(pairs, row.password);
        EXPECT_EQ(cipher.size(), row.cipherLength);
        PString out("old");
        CommSSLSystemInfo::decryptPassword(out, pairs, reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size());
        EXPECT_STREQ(out.c_str(), row.password);

        PString text("prefix:");
        CommSSLSystemInfo::encryptPasswordBase64(text, pairs, row.password);
        EXPECT_EQ(std::string(text.c_str()), "prefix:" + base64(cipher));
        PString back;
        CommSSLSystemInfo::decryptPasswordBase64(back, pairs, text.c_str() + strlen("prefix:"));
        EXPECT_STREQ(back.c_str(), row.password);
    }
}

TEST(CommSSLSystemInfoPassword, WrongKeyOrBadPlaintextIsADecryptionError)
{
    const Pairs pairs = {{"INSTALL", "0123456789ABCDEF"}, {"MAC", "00:11:22:33:44:55"}};
    const char* keyText = "INSTALL=0123456789ABCDEF;MAC=00:11:22:33:44:55;";
    const std::string good = encrypted(pairs, "secret");
    const std::string twoBlocks = encrypted(pairs, "longer password");
    std::string damaged = good;
    damaged[3] ^= 0x01;
    const struct
    {
        const char* name;
        Pairs pairs;
        std::string cipher;
    } rows[] = {
        {"other machine", {{"INSTALL", "0123456789ABCDEF"}, {"MAC", "00:11:22:33:44:56"}}, good},
        {"last block cut", pairs, twoBlocks.substr(0, 16)},
        {"damaged block", pairs, damaged},
        {"no terminating zero", pairs, desOf(keyText, "secret", 6)},
        {"zero inside", pairs, desOf(keyText, "sec\0ret", 8)},
        {"empty plaintext", pairs, desOf(keyText, "", 0)},
        {"no data", pairs, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PString out;
        try {
            CommSSLSystemInfo::decryptPassword(out, row.pairs, reinterpret_cast<const uint8_t*>(row.cipher.data()),
                                               row.cipher.size());
            ADD_FAILURE() << "decrypted to '" << out.c_str() << "'";
        } catch (const PAssert& e) {
            ADD_FAILURE() << e.message();
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), decryptionError);
        }
    }
}

TEST(CommSSLSystemInfoHash, UpperCaseHexMD5)
{
    const struct
    {
        const char* text;
        const char* md5;
    } rows[] = {{"", "D41D8CD98F00B204E9800998ECF8427E"}, {"abc", "900150983CD24FB0D6963F7D28E17F72"}};
    CommSSLSystemInfo info;
    for (const auto& row : rows) {
        PString viaData;
        CommSSLSystemInfo::hashData(reinterpret_cast<const uint8_t*>(row.text), strlen(row.text), viaData);
        PString viaString("old");
        info.hashString(row.text, viaString);
        PString viaText;
        info.encodeText(row.text, viaText);
        EXPECT_STREQ(viaData.c_str(), row.md5);
        EXPECT_STREQ(viaString.c_str(), row.md5);
        EXPECT_STREQ(viaText.c_str(), row.md5);
    }
}

TEST_F(CommSSLSystemInfoTest, MachinePairsUseRandomIdsAndHashedSerial)
{
    Pairs pairs;
    EXPECT_TRUE(CommSSLSystemInfo::getSystemInfo(pairs));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_STREQ(pairs[0].name.c_str(), "INSTALL");
    EXPECT_TRUE(allOf(pairs[0].value.c_str(), 16, "0123456789ABCDEF"));
    PString serialHash;
    CommSSLSystemInfo::hashData(reinterpret_cast<const uint8_t*>(sysinfo::hardwareSerial().c_str()),
                                sysinfo::hardwareSerial().size(), serialHash);
    EXPECT_STREQ(pairs[1].name.c_str(), "SYSVOL");
    EXPECT_EQ(std::string(pairs[1].value.c_str()), std::string(serialHash.c_str()).substr(0, 12));

    // Kept on the next run; another machine's stores (another folder) get another random identifier.
    Pairs again;
    EXPECT_FALSE(CommSSLSystemInfo::getSystemInfo(again));
    EXPECT_STREQ(again[0].value.c_str(), pairs[0].value.c_str());
    SysInfoTempDir otherDir;
    ScopedEnv otherXdg("XDG_CONFIG_HOME", otherDir.path("config"));
    Pairs other;
    EXPECT_TRUE(CommSSLSystemInfo::getSystemInfo(other));
    EXPECT_STRNE(other[0].value.c_str(), pairs[0].value.c_str());
}

TEST_F(CommSSLSystemInfoTest, StoredValueOpensOnlyOnThisMachine)
{
    PString stored("@0@");
    CommSSLSystemInfo::encryptPasswordBase64(stored, machine(), "secret");
    PString out;
    CommSSLSystemInfo::readPassword(out, "User", "Password", stored.c_str());
    EXPECT_STREQ(out.c_str(), "secret");

    Pairs elsewhere = machine();
    elsewhere[2].value = "02:00:00:00:00:01";
    PString foreign("@0@");
    CommSSLSystemInfo::encryptPasswordBase64(foreign, elsewhere, "secret");
    try {
        CommSSLSystemInfo::readPassword(out, "User", "Password", foreign.c_str());
        ADD_FAILURE() << "opened a value of another machine";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), decryptionError);
    }
}

TEST_F(CommSSLSystemInfoTest, PlainValueIsReturnedWithAHintThatHidesIt)
{
    CommLogCapture log;
    PString out;
    CommSSLSystemInfo::readPassword(out, "Connect", "ProxyPassword", "hunter2secret");
    EXPECT_STREQ(out.c_str(), "hunter2secret");
    EXPECT_TRUE(log.has("Warning: plain text ProxyPassword; encrypted version is:"));
    EXPECT_TRUE(log.has("[Connect]"));
    EXPECT_TRUE(log.has("ProxyPassword=@0@*"));
    EXPECT_FALSE(log.contains("hunter2secret"));
    PString machineForm;
    CommSSLSystemInfo::encryptPasswordBase64(machineForm, machine(), "hunter2secret");
    EXPECT_FALSE(log.contains(machineForm.c_str()));
}

TEST_F(CommSSLSystemInfoTest, MalformedMachineFormIsAnAssertion)
{
    for (const char* value : {"@0", "@x@QUJD", "@@QUJD", "@0#QUJD", "@1@QUJD", "@99999999999@QUJD"}) {
        SCOPED_TRACE(value);
        PString out;
        EXPECT_THROW(CommSSLSystemInfo::readPassword(out, "User", "Password", value), PAssert);
    }
}

TEST(CommSSLSystemInfoSalted, RoundTripsUnderFreshRandomSalts)
{
    int users = CommSSL::libraryUsers();
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        PString first;
        PString second;
        CommSSLSystemInfo::encryptSaltedPassword(first, version, "secret");
        CommSSLSystemInfo::encryptSaltedPassword(second, version, "secret");
        std::string text = first.c_str();
        std::string salt = text.substr(3, 8);
        EXPECT_TRUE(allOf(salt, 8, alnum));
        Pairs pairs = {{"SALT", salt.c_str()}};
        CommSSLGuardSettings::storedPasswordPairs(version, pairs);
        EXPECT_EQ(text, "@" + std::to_string(version) + "@" + salt + "@" + base64(encrypted(pairs, "secret")));
        // Within the same second the salts still differ: they come from the random generator.
        EXPECT_NE(std::string(first.c_str()).substr(0, 12), std::string(second.c_str()).substr(0, 12));
        for (const PString* stored : {&first, &second}) {
            PString out;
            CommSSLSystemInfo::decryptSaltedPassword(out, stored->c_str());
            EXPECT_STREQ(out.c_str(), "secret");
        }
    }
    PString plain;
    CommSSLSystemInfo::decryptSaltedPassword(plain, "plain text");
    EXPECT_STREQ(plain.c_str(), "plain text");
    EXPECT_EQ(CommSSL::libraryUsers(), users);
}

TEST(CommSSLSystemInfoSalted, KeyedBySaltVersionAndSettings)
{
    PString stored;
    CommSSLSystemInfo::encryptSaltedPassword(stored, 0, "secret");
    std::string text = stored.c_str();
    std::string otherSalt = text;
    otherSalt[3] = otherSalt[3] == 'a' ? 'b' : 'a';
    std::string otherVersion = text;
    otherVersion[1] = '1';

    const struct
    {
        const char* name;
        std::string value;
        const char* setting;
        const char* settingValue;
    } rows[] = {
        {"other salt", otherSalt, nullptr, nullptr},
        {"other version", otherVersion, nullptr, nullptr},
        {"other built-in value", text, "storedpwd0value2", "sgktBVY7-XkO5wxP2$c*8NteoxtT!lZS6g+VXf"},
        {"other built-in name", text, "StoredPwd0Name3", "y6ntlj8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.setting) {
            ASSERT_TRUE(CommSSLGuardSettings::set(row.setting, row.settingValue));
        }
        EXPECT_EQ(errorOf([](const std::string& v) {
                      PString out;
                      CommSSLSystemInfo::decryptSaltedPassword(out, v.c_str());
                  }, row.value),
                  decryptionError);
        CommSSLGuardSettings::reset();
    }
    // A setting of version 1 does not touch version 0.
    ASSERT_TRUE(CommSSLGuardSettings::set("storedpwd1value1", "jHL&kQZK.M*qO1DUsOIa.^r2X"));
    PString out;
    CommSSLSystemInfo::decryptSaltedPassword(out, text.c_str());
    EXPECT_STREQ(out.c_str(), "secret");
    CommSSLGuardSettings::reset();
}

TEST(CommSSLSystemInfoSalted, MalformedFormOrVersionIsAnAssertion)
{
    int users = CommSSL::libraryUsers();
    for (const char* value : {"@0", "@0abcdefgh@QUJD", "@0@abcdefgh", "@@abcdefgh@QUJD", "@2@abcdefgh@QUJD",
                              "@-1@abcdefgh@QUJD"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(errorOf([](const std::string& v) {
                      PString out;
                      CommSSLSystemInfo::decryptSaltedPassword(out, v.c_str());
                  }, value),
                  "PAssert");
    }
    for (int version : {-1, 2}) {
        PString out;
        EXPECT_THROW(CommSSLSystemInfo::encryptSaltedPassword(out, version, "secret"), PAssert);
    }
    EXPECT_EQ(CommSSL::libraryUsers(), users);
}

TEST(CommSSLSystemInfoSalted, BuiltInPairsHaveTheirFormAndLengths)
{
    const struct
    {
        int version;
        size_t lengths[3][2];
    } rows[] = {{0, {{11, 25}, {11, 38}, {7, 28}}}, {1, {{10, 25}, {14, 17}, {10, 21}}}};
    for (const auto& row : rows) {
        Pairs pairs;
        CommSSLGuardSettings::storedPasswordPairs(row.version, pairs);
        ASSERT_EQ(pairs.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(pairs[i].name.length(), row.lengths[i][0]);
            EXPECT_EQ(pairs[i].value.length(), row.lengths[i][1]);
            EXPECT_TRUE(allOf(pairs[i].name.c_str(), row.lengths[i][0], "abcdefghijklmnopqrstuvwxyz0123456789"));
            for (const char* c = pairs[i].value.c_str(); *c; ++c) {
                EXPECT_TRUE(isgraph(static_cast<unsigned char>(*c)));
            }
        }
    }
    EXPECT_FALSE(CommSSLGuardSettings::set("storedpwd0name3", "short"));
    EXPECT_FALSE(CommSSLGuardSettings::set("storedpwd0name3", "y6n lj7"));
    Pairs unchanged;
    CommSSLGuardSettings::storedPasswordPairs(0, unchanged);
    EXPECT_STREQ(unchanged[2].name.c_str(), "y6ntlj7");
    Pairs none;
    EXPECT_THROW(CommSSLGuardSettings::storedPasswordPairs(2, none), PAssert);
}

} // namespace
