#include "plib/pipcfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/pipctestutil.h"
#include "plib/tests/plogtestutil.h"

namespace
{
// The test binaries' own main gives every run one private folder for all the user's folders.
TEST(TestRunFolders, TheUsersFoldersAreOnePrivateTemporaryFolder)
{
    const char* home = getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string folder = home;
    EXPECT_NE(folder.find("/kestrune-test-"), std::string::npos) << folder;
    EXPECT_EQ(fileMode(folder), S_IFDIR | 0700);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = getenv(name);
        EXPECT_EQ(value ? value : "", folder) << name;
    }
    EXPECT_EQ(PIpcFolder::folder(), (folder + "/Kestrune").c_str());
}

class IpcFolder : public testing::Test
{
protected:
    IpcFolder()
    {
        if (const char* runtime = getenv("XDG_RUNTIME_DIR"))
            saved = runtime;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~IpcFolder() override
    {
        if (saved)
            setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    LogTestDir dir;
    std::string runtime = dir.path("run");
    std::string folder = runtime + "/Kestrune";
    std::optional<std::string> saved;
};

TEST_F(IpcFolder, MadePrivateInTheRuntimeFolder)
{
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    EXPECT_EQ(PIpcFolder::path("readEvent0"), (folder + "/readEvent0").c_str());
    EXPECT_EQ(fileMode(folder), S_IFDIR | 0700);
}

TEST_F(IpcFolder, ExistingFolderOfOursIsClosedToOthers)
{
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(PIpcFolder::folder(), folder.c_str());
    EXPECT_EQ(fileMode(folder), S_IFDIR | 0700);
}

struct FallbackRow
{
    const char* name;
    const char* runtime; // null: unset
};

const FallbackRow fallbackRows[] = {
    {"Unset", nullptr},
    {"Empty", ""},
    {"Relative", "run/user"},
};

class IpcFolderFallback : public IpcFolder, public testing::WithParamInterface<FallbackRow>
{
};

TEST_P(IpcFolderFallback, PerUserFolderInTmp)
{
    if (GetParam().runtime)
        setenv("XDG_RUNTIME_DIR", GetParam().runtime, 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::string expected = "/tmp/Kestrune-" + std::to_string(geteuid());
    EXPECT_EQ(PIpcFolder::folder(), expected.c_str());
    struct stat st;
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode, S_IFDIR | 0700);
    EXPECT_EQ(st.st_uid, geteuid());
}

INSTANTIATE_TEST_SUITE_P(Rows, IpcFolderFallback, testing::ValuesIn(fallbackRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedRow
{
    const char* name;
    bool needsSuperuser;
    std::function<void(const std::string&)> occupy;
    const char* detail;
};

const RefusedRow refusedRows[] = {
    {"Link", false, [](const std::string& p) { symlink("/tmp", p.c_str()); },
     ": Not a directory (20=0x14)"},
    {"PlainFile", false, [](const std::string& p) { writeFile(p, ""); }, ": Not a directory (20=0x14)"},
    {"AnotherUsers", true,
     [](const std::string& p) {
         mkdir(p.c_str(), 0777);
         chown(p.c_str(), otherUser, otherUser);
     },
     ": Operation not permitted (1=0x1)"},
};

class IpcFolderRefused : public IpcFolder, public testing::WithParamInterface<RefusedRow>
{
};

TEST_P(IpcFolderRefused, OccupiedPathIsNotUsed)
{
    if (GetParam().needsSuperuser && geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a folder of another user";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    GetParam().occupy(folder);
    mode_t before = fileMode(folder);
    EXPECT_EQ(errorOf([] { PIpcFolder::folder(); }), "Unable to create IPC folder " + folder + GetParam().detail);
    EXPECT_EQ(fileMode(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, IpcFolderRefused, testing::ValuesIn(refusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpcFolder, ClearPathRemovesOnlyWhatIsOurs)
{
    std::string file = dir.path("sharedMemory0");
    EXPECT_EQ(PIpcFolder::clearPath(file.c_str()), 0);
    writeFile(file, "stale");
    EXPECT_EQ(PIpcFolder::clearPath(file.c_str()), 0);
    EXPECT_EQ(fileMode(file), 0u);
    if (geteuid() != 0)
        return;
    writeFile(file, "theirs");
    ASSERT_EQ(chown(file.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(PIpcFolder::clearPath(file.c_str()), EEXIST);
    EXPECT_EQ(readFile(file), "theirs");
}
}
