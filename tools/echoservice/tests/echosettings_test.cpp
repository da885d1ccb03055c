#include "tools/serverkit/serversettings.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/plogtestutil.h"

namespace
{
ServerSettings sample()
{
    ServerSettings s;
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

TEST(ServerSettings, SavedFileIsOwnerOnlyAndReadsBackWhole)
{
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    // An older file readable by others is replaced by an owner-only one.
    std::ofstream(path) << "[server]\n";
    chmod(path.c_str(), 0644);
    sample().save(path.c_str());
    EXPECT_EQ(modeOf(path), 0600u);
    const ServerSettings back = ServerSettings::load(path.c_str());
    const ServerSettings expected = sample();
    EXPECT_EQ(back.user, expected.user);
    EXPECT_EQ(back.password, expected.password);
    EXPECT_EQ(back.certificateFile, expected.certificateFile);
    EXPECT_EQ(back.keyFile, expected.keyFile);
}

TEST(ServerSettings, FilesWithoutCredentialsAreRefused)
{
    const struct
    {
        const char* text;
        const char* error;
    } rows[] = {
        {"[other]\nuser=a\npassword=b\n", "Server settings: no [server] section"},
        {"[server]\npassword=b\n", "Server settings: missing user"},
        {"[server]\nuser=a\n", "Server settings: missing password"},
        {"[server]\nuser=a\npassword=\n", "Server settings: missing password"},
    };
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    for (const auto& row : rows) {
        std::ofstream(path, std::ios::trunc) << row.text;
        try {
            ServerSettings::load(path.c_str());
            ADD_FAILURE() << row.text;
        } catch (const PError& e) {
            EXPECT_STREQ(e.message(), row.error) << row.text;
        }
    }
    EXPECT_THROW(ServerSettings::load(dir.path("absent.ini").c_str()), PError);
}

TEST(ServerSettings, ValuesAnIniLineCannotKeepAreRefused)
{
    LogTestDir dir;
    const std::string path = dir.path("echo.ini");
    for (const char* password : {"ab\ncd", "ab\r", "trailing ", "tab\t"}) {
        ServerSettings s = sample();
        s.password = password;
        try {
            s.save(path.c_str());
            ADD_FAILURE() << "saved";
        } catch (const PError& e) {
            EXPECT_STREQ(e.message(), "Server settings: the password does not fit an INI line");
        }
    }
    EXPECT_FALSE(fileExists(path));
}
} // namespace
