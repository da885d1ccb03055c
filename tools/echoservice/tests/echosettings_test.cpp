#include "tools/echoservice/echosettings.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"

namespace
{
EchoSettings sample()
{
    EchoSettings s;
    s.user = "echo-user";
    s.password = " p=w d;#x";
    s.certificateFile = "/tmp/x/server.pem";
    s.keyFile = "/tmp/x/server.key";
    return s;
}

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(EchoSettings, SavedFileIsOwnerOnlyAndReadsBackWhole)
{
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    // An older file readable by others is replaced by an owner-only one.
    std::ofstream(path) << "[echo]\n";
    chmod(path.c_str(), 0644);
    sample().save(path.c_str());
    EXPECT_EQ(modeOf(path), 0600u);
    const EchoSettings back = EchoSettings::load(path.c_str());
    const EchoSettings expected = sample();
    EXPECT_EQ(back.user, expected.user);
    EXPECT_EQ(back.password, expected.password);
    EXPECT_EQ(back.certificateFile, expected.certificateFile);
    EXPECT_EQ(back.keyFile, expected.keyFile);
}

TEST(EchoSettings, FilesWithoutCredentialsAreRefused)
{
    const struct
    {
        const char* text;
        const char* error;
    } rows[] = {
        {"[other]\nuser=a\npassword=b\n", "Echo settings: no [echo] section"},
        {"[echo]\npassword=b\n", "Echo settings: missing user"},
        {"[echo]\nuser=a\n", "Echo settings: missing password"},
        {"[echo]\nuser=a\npassword=\n", "Echo settings: missing password"},
    };
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    for (const auto& row : rows) {
        std::ofstream(path, std::ios::trunc) << row.text;
        try {
            EchoSettings::load(path.c_str());
            ADD_FAILURE() << row.text;
        } catch (const PError& e) {
            EXPECT_STREQ(e.message(), row.error) << row.text;
        }
    }
    EXPECT_THROW(EchoSettings::load(dir.path("absent.ini").c_str()), PError);
}

TEST(EchoSettings, ValuesAnIniLineCannotKeepAreRefused)
{
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    for (const char* password : {"ab\ncd", "ab\r", "trailing ", "tab\t"}) {
        EchoSettings s = sample();
        s.password = password;
        try {
            s.save(path.c_str());
            ADD_FAILURE() << "saved";
        } catch (const PError& e) {
            EXPECT_STREQ(e.message(), "Echo settings: the password does not fit an INI line");
        }
    }
    EXPECT_FALSE(fileExists(path));
}
} // namespace
