#include "rovazuz2a/commsslkeys.h"

#include <string>

#include <gtest/gtest.h>

namespace {

class CommSSLKeysTest : public ::testing::Test
{
protected:
    void SetUp() override { CommSSLKeys::reset(); }
    void TearDown() override { CommSSLKeys::reset(); }
};

TEST_F(CommSSLKeysTest, SettingsAreSetByNameAndReset)
{
    EXPECT_TRUE(CommSSLKeys::set("SignedIniKey", "QUJD"));
    EXPECT_FALSE(CommSSLKeys::set("nosuchkey", "x"));
    EXPECT_EQ(CommSSLKeys::get("nosuchkey"), nullptr);
    PBlock der;
    CommSSLKeys::signedIniKey(der);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(der.ptr()), der.size()), "ABC");

    EXPECT_TRUE(CommSSLKeys::set("updatekeys", "QUJD, ,REVG,"));
    std::vector<PString> keys = CommSSLKeys::updateKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[0].c_str(), "QUJD");
    EXPECT_STREQ(keys[1].c_str(), "REVG");

    // A reset leaves no key behind.
    CommSSLKeys::reset();
    for (size_t i = 0; i < CommSSLKeys::settingCount; ++i)
        EXPECT_STREQ(CommSSLKeys::get(CommSSLKeys::settings[i].name), "") << CommSSLKeys::settings[i].name;
    PBlock none(5);
    CommSSLKeys::signedIniKey(none);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_TRUE(CommSSLKeys::updateKeys().empty());
}

} // namespace
