#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/unziplisting.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
const char* const userIniName = "com.kestrune.KestruneBE.user.ini";

// A module whose log folder and user.ini the test fills; archives go to a folder of their own.
class LogArchiveTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        std::filesystem::create_directories(folder.path("archives"));
    }

    void writeLog(const std::string& name, const std::string& text) const
    {
        htmltest::writeFile(std::string(module->getLogPath().c_str()) + name, text);
    }
    std::string archivePath() const { return folder.path("archives/logs.zip"); }
    std::string run(const std::vector<std::string>& args) const
    {
        return unzipOutput(args, folder.path("tool.out"));
    }
    std::vector<std::string> listed() const { return unzipListed(archivePath(), folder.path("tool.out")); }
    std::string entry(const std::string& name) const { return run({"-p", archivePath(), name}); }
};

TEST_F(LogArchiveTest, ListsTheLogFolderInItsOrderThenUserIni)
{
    std::vector<std::pair<PString, PString>> files;
    module->collectLogFiles(files);
    const std::string logs = module->getLogPath().c_str();
    const std::vector<std::string> names = {"Kestrune.log",
                                            "Kestrune.log.0",
                                            "Kestrune.log.1",
                                            "NetworkStatusReport.log",
                                            "KestruneOnlineUpdate.log.0",
                                            "KestruneOnlineUpdate.log.1",
                                            "KestruneBrowse.log.0",
                                            "KestruneBrowse.log.1"};
    ASSERT_EQ(files.size(), names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::string(files[i].first.c_str()), logs + names[i]);
        EXPECT_EQ(std::string(files[i].second.c_str()), names[i]);
    }
    EXPECT_EQ(std::string(files.back().first.c_str()), userIniPath());
    EXPECT_EQ(std::string(files.back().second.c_str()), userIniName);
}

TEST_F(LogArchiveTest, ArchiveHoldsThePresentFilesInListOrderDeflatedAtLevelNine)
{
    const std::string log = sampleText(5000); // several copy chunks
    writeLog("KestruneBrowse.log.0", "browser\n");
    writeLog("Kestrune.log", log);
    writeLog("Kestrune.log.1", "older\n");
    writeLog("NetworkStatusReport.log", "network\n");
    htmltest::writeFile(userIniPath(), "[Options]\nSound=1\n");
    module->writeLogArchive(archivePath().c_str());
    EXPECT_EQ(listed(), (std::vector<std::string>{"Kestrune.log", "Kestrune.log.1", "NetworkStatusReport.log",
                                                  "KestruneBrowse.log.0", userIniName}));
    EXPECT_EQ(entry("Kestrune.log"), log);
    EXPECT_EQ(entry("KestruneBrowse.log.0"), "browser\n");
    EXPECT_NE(run({"-v", archivePath(), "Kestrune.log"}).find("Defl:X"), std::string::npos);
}

TEST_F(LogArchiveTest, ArchivedUserIniLeavesOutTheEncodedPasswordAndTheFileStays)
{
    const std::string text = "[User]\nName=bob\nPWD=0123456789\nImage=7\n"
                             "[Connect]\nPWD=kept\n"
                             "# comment\n[user]\npwd=abcdef\nPWD2=kept\n";
    htmltest::writeFile(userIniPath(), text);
    module->writeLogArchive(archivePath().c_str());
    EXPECT_EQ(entry(userIniName), "[User]\nName=bob\nImage=7\n"
                                  "[Connect]\nPWD=kept\n"
                                  "# comment\n[user]\nPWD2=kept\n");
    EXPECT_EQ(userIniFile(), text);
}

TEST_F(LogArchiveTest, TargetInAMissingFolderIsLoggedAndNothingIsWritten)
{
    writeLog("Kestrune.log", "log\n");
    const std::string target = folder.path("archives/missing/logs.zip");
    module->writeLogArchive(target.c_str());
    EXPECT_TRUE(log.has("Unable to open ini file Unable to open ini file '" + target + "'")) << log.text();
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(LogArchiveTest, PackingAgainReplacesTheEarlierArchive)
{
    writeLog("Kestrune.log", "first\n");
    writeLog("Kestrune.log.0", "rotated\n");
    module->writeLogArchive(archivePath().c_str());
    std::filesystem::remove(std::string(module->getLogPath().c_str()) + "Kestrune.log.0");
    writeLog("Kestrune.log", "second\n");
    module->writeLogArchive(archivePath().c_str());
    EXPECT_EQ(listed(), std::vector<std::string>{"Kestrune.log"});
    EXPECT_EQ(entry("Kestrune.log"), "second\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("archives")),
                            std::filesystem::directory_iterator()),
              1);
}
}
