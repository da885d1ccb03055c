#include "platform/sysinfo/preferencestore.h"

#include <sys/stat.h>

#include "platform/sysinfo/tests/sysinfotestutil.h"

namespace
{
using ReadFn = std::optional<std::string> (*)(const std::string&, const std::string&);
using WriteFn = bool (*)(const std::string&, const std::optional<std::string>&, const std::string&);

struct StoreRow
{
    const char* name;
    ReadFn read;
    WriteFn write;
    const char* suffix;
};

const StoreRow storeRows[] = {
    {"Shared", sysinfo::readSharedPlistValue, sysinfo::writeSharedPlistValue, ".shared"},
    {"Preferences", sysinfo::readPreferenceValue, sysinfo::writePreferenceValue, ".prefs"},
};

const std::string domain = ".audio_codecs_sample_configX";

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Points the configuration folder at a private folder for the test.
class PreferenceStore : public testing::TestWithParam<StoreRow>
{
protected:
    std::string appDir() const { return config + "/" + sysinfo::appFolderName; }
    std::string file() const { return appDir() + "/" + domain + GetParam().suffix; }

    SysInfoTempDir dir;
    std::string config = dir.path("config");
    ScopedEnv xdg{"XDG_CONFIG_HOME", config};
};

TEST_P(PreferenceStore, WritesReadsAndRemovesKeepingOtherKeys)
{
    const StoreRow& row = GetParam();
    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
    ASSERT_TRUE(row.write("Other", "kept", domain));
    ASSERT_TRUE(row.write("InstanceA", "0123456789ABCDEF", domain));
    ASSERT_TRUE(row.write("InstanceA", "FEDCBA9876543210", domain));
    EXPECT_EQ(row.read("InstanceA", domain), "FEDCBA9876543210");
    EXPECT_EQ(row.read("Other", domain), "kept");
    EXPECT_EQ(row.read("InstanceA", "audio_codecs_sample_configX"), std::nullopt);

    ASSERT_TRUE(row.write("InstanceA", std::nullopt, domain));
    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
    EXPECT_EQ(row.read("Other", domain), "kept");
    // Only the store itself is left: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appDir()), {}), 1);
}

TEST_P(PreferenceStore, PrivateToTheUserWhateverTheMask)
{
    const StoreRow& row = GetParam();
    mode_t oldMask = umask(0);
    bool written = row.write("InstanceA", "v", domain);
    umask(oldMask);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(appDir()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);

    chmod(appDir().c_str(), 0755);
    ASSERT_TRUE(row.write("InstanceA", "w", domain));
    EXPECT_EQ(modeOf(appDir()), 0700u);
}

TEST_P(PreferenceStore, NeverFollowsLinks)
{
    const StoreRow& row = GetParam();
    std::string elsewhere = dir.path("elsewhere");
    writeWholeFile(elsewhere, "InstanceA=planted\n");
    std::filesystem::create_directories(appDir());
    std::filesystem::create_symlink(elsewhere, file());

    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
    ASSERT_TRUE(row.write("InstanceA", "mine", domain));
    EXPECT_EQ(readWholeFile(elsewhere), "InstanceA=planted\n");
    EXPECT_FALSE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(row.read("InstanceA", domain), "mine");

    // A linked application folder is refused as a whole.
    std::filesystem::remove_all(appDir());
    std::filesystem::create_directory(dir.path("otherapp"));
    std::filesystem::create_directory_symlink(dir.path("otherapp"), appDir());
    EXPECT_FALSE(row.write("InstanceA", "mine", domain));
    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path("otherapp")));
}

TEST_P(PreferenceStore, RefusesWhatCannotBeStoredOrNamed)
{
    const StoreRow& row = GetParam();
    EXPECT_FALSE(row.write("InstanceA", "two\nlines", domain));
    EXPECT_FALSE(row.write("Instance=A", "v", domain));
    EXPECT_FALSE(row.write("", "v", domain));
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_FALSE(row.write("InstanceA", "v", bad)) << bad;
        EXPECT_EQ(row.read("InstanceA", bad), std::nullopt) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("escape.shared")));
}

TEST_P(PreferenceStore, OversizedOrForeignFileIsNotRead)
{
    const StoreRow& row = GetParam();
    std::filesystem::create_directories(appDir());
    writeWholeFile(file(), "InstanceA=big\n" + std::string(70000, 'x'));
    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
    // A rewrite starts over from an empty store.
    ASSERT_TRUE(row.write("InstanceA", "v", domain));
    EXPECT_EQ(readWholeFile(file()), "InstanceA=v\n");
}

TEST_P(PreferenceStore, UnusableConfigFolderFails)
{
    const StoreRow& row = GetParam();
    writeWholeFile(config, "a file, not a folder");
    EXPECT_FALSE(row.write("InstanceA", "v", domain));
    EXPECT_EQ(row.read("InstanceA", domain), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStore, testing::ValuesIn(storeRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConfigRow
{
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    const char* expected;
};

const ConfigRow configRows[] = {
    {"XdgWins", "/x/config", "/home/u", "/x/config"},
    {"RelativeXdgIgnored", "x/config", "/home/u", "/home/u/.config"},
    {"EmptyXdgIgnored", "", "/home/u", "/home/u/.config"},
    {"NoXdg", std::nullopt, "/home/u", "/home/u/.config"},
};

class ConfigFolder : public testing::TestWithParam<ConfigRow>
{
};

TEST_P(ConfigFolder, FromTheEnvironment)
{
    const ConfigRow& row = GetParam();
    ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
    ScopedEnv home("HOME", row.home);
    EXPECT_EQ(sysinfo::configFolder(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConfigFolder, testing::ValuesIn(configRows),
                         [](const auto& info) { return std::string(info.param.name); });
}
