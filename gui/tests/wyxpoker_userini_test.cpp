#include <sys/stat.h>

#include <string>

#include "casino/atf/i18npstring.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/userinicodec.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
struct stat statOf(const std::string& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st;
}

std::string bytes(size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += static_cast<char>('a' + i % 26);
    return out;
}
}

TEST_F(AppModuleTest, VizuOptionsReadDefaultThenOptionsThenVizuOption)
{
    start("[Options]\nA=5\nB=7\nC=x1F\nD=0x10\nE=abc\nT=opt\n[VizuOption]\nA=6\nB=\nT=\n");
    EXPECT_EQ(module->getVizuOptionInt("A", 1), 6);
    EXPECT_EQ(module->getVizuOptionInt("B", 1), 7);
    EXPECT_EQ(module->getVizuOptionInt("C", 1), 31);
    EXPECT_EQ(module->getVizuOptionInt("D", 1), 16);
    EXPECT_EQ(module->getVizuOptionInt("E", 1), 0);
    EXPECT_EQ(module->getVizuOptionInt("missing", -3), -3);
    EXPECT_STREQ(module->getVizuOptionString("T", "def").c_str(), "");
    EXPECT_STREQ(module->getVizuOptionString("missing", "def").c_str(), "def");
    EXPECT_EQ(module->getUserIniInt("options", "a", 0), 5);
}

TEST_F(AppModuleTest, WritersReplaceAppendAndRemoveAndWriteTheWholeFile)
{
    start("[User]\nName=ann\nName=bob\n");
    module->setUserIniString("User", "Name", "carl");
    module->setUserIniString("Themes", "0", "dark");
    EXPECT_EQ(userIniFile(), "[User]\nName=carl\nName=bob\n[Themes]\n0=dark\n");
    module->setUserIniString("User", "name", nullptr);
    EXPECT_EQ(userIniFile(), "[User]\n[Themes]\n0=dark\n");
    module->setUserIniString("Themes", nullptr, nullptr);
    EXPECT_EQ(userIniFile(), "[User]\n");
}

TEST_F(AppModuleTest, SetUserIniIntWritesZeroEvenWhenItIsStoredAndSkipsAnEqualNonZeroValue)
{
    start("[VizuOption]\nZ=0\nN=5\n");
    const ino_t before = statOf(userIniPath()).st_ino;
    EXPECT_EQ(module->setUserIniInt("VizuOption", "N", 5), 5);
    EXPECT_EQ(statOf(userIniPath()).st_ino, before) << "an equal non-zero value writes nothing";
    EXPECT_EQ(module->setUserIniInt("VizuOption", "Z", 0), 0);
    EXPECT_NE(statOf(userIniPath()).st_ino, before);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nZ=0\nN=5\n");
    EXPECT_EQ(module->setUserIniInt("VizuOption", "New", 0), 0);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nZ=0\nN=5\nNew=0\n");
}

TEST_F(AppModuleTest, UserIniIsReplacedByRenameAndStaysPrivate)
{
    htmltest::writeFile(userIniPath(), "[User]\nPWD=secret\n");
    chmod(userIniPath().c_str(), 0644);
    start();
    const ino_t before = statOf(userIniPath()).st_ino;
    module->setVizuOptionInt("X", 1);
    const struct stat after = statOf(userIniPath());
    EXPECT_NE(after.st_ino, before);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(statOf(folder.path("XDG_CONFIG_HOME") + "/kestrune").st_mode & 0777, 0700u);
}

struct StoreCase
{
    const char* name;
    const char* featureIni;
    bool writes;
};

class UserIniStoreSwitch : public AppModuleTest, public testing::WithParamInterface<StoreCase>
{
};

TEST_P(UserIniStoreSwitch, StoreUserIniDecidesWhetherChangesReachTheFile)
{
    start("[VizuOption]\nA=1\n");
    module->featureIniTable().loadFromBuffer(GetParam().featureIni, strlen(GetParam().featureIni));
    module->setVizuOptionInt("A", 2);
    EXPECT_EQ(module->getVizuOptionInt("A", 0), 2);
    EXPECT_EQ(userIniFile(), GetParam().writes ? "[VizuOption]\nA=2\n" : "[VizuOption]\nA=1\n");
}

INSTANTIATE_TEST_SUITE_P(, UserIniStoreSwitch,
                         testing::Values(StoreCase{"Zero", "[User]\nStoreUserIni=0\n", false},
                                         StoreCase{"Two", "[User]\nStoreUserIni=2\n", false},
                                         StoreCase{"One", "[User]\nStoreUserIni=1\n", true},
                                         StoreCase{"Empty", "[User]\nStoreUserIni=\n", true},
                                         StoreCase{"Missing", "[User]\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppModuleTest, ReadOnlyOneStopsWritingWithoutAPrompt)
{
    start("[VizuOption]\nReadOnly=1\n");
    htmltest::writeFile(userIniPath(), "[VizuOption]\nReadOnly=1\nOutside=1\n");
    module->setVizuOptionInt("A", 2);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nReadOnly=1\nOutside=1\n");
    EXPECT_EQ(module->findDialogById(AppModule::userIniChangedDialogId), nullptr);
}

TEST_F(AppModuleTest, ReadOnlyMinusOneStopsWritingOnlyAfterAnOutsideChange)
{
    start("[VizuOption]\nReadOnly=-1\n");
    module->setVizuOptionInt("A", 2);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nReadOnly=-1\nA=2\n");
    htmltest::writeFile(userIniPath(), "[VizuOption]\nReadOnly=-1\nOutside=1\n");
    module->setVizuOptionInt("A", 3);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nReadOnly=-1\nOutside=1\n");
    EXPECT_EQ(module->findDialogById(AppModule::userIniChangedDialogId), nullptr);
}

TEST_F(AppModuleTest, OutsideChangeRaisesOnePromptAndSavingWritesTheTable)
{
    start("[VizuOption]\nA=1\n");
    htmltest::writeFile(userIniPath(), "[VizuOption]\nOutside=1\n");
    module->setVizuOptionInt("A", 2);
    module->setVizuOptionInt("A", 3);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nOutside=1\n");
    EXPECT_EQ(log.count("Headless dialog 4323 (MSGBOX) shown"), 1u);
    EXPECT_TRUE(log.has("Headless dialog 4323 (MSGBOX) shown: text 'TXTCLI_The_user_settings_file_has_bee_ELL', "
                        "caption 'TXTCLI_User_Settings_File_Changed', buttons "
                        "1:TXTCLI_Save_Settings,2:TXTCLI_Keep_External_Changes, icon 48"));
    ASSERT_TRUE(engine().press(AppModule::userIniChangedDialogId, 1, false));
    htmltest::pumpMainLoop();
    EXPECT_EQ(userIniFile(), "[VizuOption]\nA=3\n");
    EXPECT_EQ(module->findDialogById(AppModule::userIniChangedDialogId), nullptr);
    EXPECT_TRUE(log.has("Headless dialog 4323 (MSGBOX) destroyed"));
    module->setVizuOptionInt("A", 4);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nA=4\n");
}

TEST_F(AppModuleTest, KeepingTheOutsideChangesStopsWritingForTheRun)
{
    start("[VizuOption]\nA=1\n");
    htmltest::writeFile(userIniPath(), "[VizuOption]\nOutside=1\n");
    module->setVizuOptionInt("A", 2);
    ASSERT_TRUE(engine().press(AppModule::userIniChangedDialogId, 2, false));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->getVizuOptionInt("ReadOnly", 0), 1);
    module->setVizuOptionInt("B", 5);
    EXPECT_EQ(userIniFile(), "[VizuOption]\nOutside=1\n");
    EXPECT_EQ(log.count("Headless dialog 4323 (MSGBOX) shown"), 1u);
}

TEST_F(AppModuleTest, DamagedFileIsSalvagedToItsUserPartAndKeptAsBackup)
{
    htmltest::writeFile(userIniPath() + ".bak", "older backup");
    const std::string damaged = "[Options]\nA=1\n[user]\nName=bob\nnot an entry\nPWD=x=y\nName=carl\n[Other]\nX=1\n";
    htmltest::writeFile(userIniPath(), damaged);
    EXPECT_TRUE(module->readUserIni());
    EXPECT_TRUE(log.has("user.ini corruption: EncIniFile: Error in line #5"));
    EXPECT_EQ(htmltest::readFile(userIniPath() + ".bak"), damaged);
    EXPECT_EQ(userIniFile(), "[user]\nName=carl\nPWD=x=y\n");
    EXPECT_EQ(statOf(userIniPath() + ".bak").st_mode & 0777, 0600u);
    EXPECT_EQ(module->findUserIniSection("Options"), nullptr);
}

TEST_F(AppModuleTest, SalvageKeepsALongValueWhole)
{
    const std::string block = std::string(400, 'Q') + "==";
    htmltest::writeFile(userIniPath(), "[User]\nFile=" + block + "\nbroken\n");
    EXPECT_TRUE(module->readUserIni());
    EXPECT_STREQ(module->getUserIniString("user", "File", "").c_str(), block.c_str());
    ASSERT_NE(module->findUserIniSection("user"), nullptr);
    EXPECT_EQ(module->findUserIniSection("user")->items.size(), 1u);
}

TEST_F(AppModuleTest, MissingFileIsNotDamaged)
{
    EXPECT_FALSE(module->readUserIni());
    EXPECT_FALSE(module->wasUserIniPresent());
}

TEST_F(AppModuleTest, BlocksUpTo64BytesArePlainBase64AndLongerOnesPacked)
{
    start();
    const std::string plain = bytes(64);
    module->writeUserProfileBlock("User", "Small", plain.data(), plain.size());
    PString expected;
    CommSSLBase64::encode(expected, reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    EXPECT_STREQ(module->getUserIniString("User", "Small", "").c_str(), expected.c_str());

    const std::string longer = bytes(65);
    module->writeUserProfileBlock("User", "Big", longer.data(), longer.size());
    EXPECT_EQ(module->getUserIniString("User", "Big", "").c_str()[0], '#');
    CommMsgBody body;
    ASSERT_TRUE(module->readUserProfileBlock("User", "Big", body));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body._readPtr()), body._size()), longer);

    module->setUserIniString("User", "Hash", "#");
    CommMsgBody none;
    EXPECT_FALSE(module->readUserProfileBlock("User", "Hash", none));
    EXPECT_FALSE(module->readUserProfileBlock("User", "Missing", none));

    module->writeUserProfileBlock("User", "Big", nullptr, 0);
    EXPECT_STREQ(module->getUserIniString("User", "Big", "gone").c_str(), "gone");
}

TEST(UserIniCodec, BlockRoundTripsAcrossThePackingLimit)
{
    for (size_t n : {1u, 63u, 64u, 65u, 1000u}) {
        const std::string data = bytes(n);
        PString value;
        userIniEncodeBlock(value, reinterpret_cast<const uint8_t*>(data.data()), n);
        EXPECT_EQ(value.c_str()[0] == '#', n > 64) << n;
        PBlock out;
        ASSERT_TRUE(userIniDecodeBlock(value.c_str(), out)) << n;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.ptr()), out.size()), data) << n;
    }
    PBlock out;
    EXPECT_FALSE(userIniDecodeBlock("#", out));
    EXPECT_FALSE(userIniDecodeBlock("#!!!!", out));
}

TEST_F(AppModuleTest, OldPackageOptionsBecomePackagesWithoutTheMailDomain)
{
    start("[update]\noption=abc\noption=poker@kestrune.local\noption=abc\n");
    module->migrateUpdateOptions();
    EXPECT_EQ(userIniFile(), "[update]\noption=abc\noption=poker@kestrune.local\noption=abc\n[packages]\npackage=abc\n"
                             "package=poker\n");
    module->setUserIniString("update", "option", "more");
    module->migrateUpdateOptions();
    EXPECT_EQ(module->findUserIniSection("packages")->items.size(), 2u);
}

TEST_F(AppModuleTest, LocalisedTitlesAreReadFromTheirBlock)
{
    start();
    I18nPString titles("Champion", 0);
    titles.set("Champion FR", 3);
    CommMsgBody body;
    titles.compose(body);
    module->writeUserProfileBlockFromBody("Ice", "Title", body);
    I18nPString read;
    ASSERT_TRUE(module->userProfileValue("Ice", "Title", read));
    EXPECT_TRUE(read == titles);

    const char garbage[] = {0, 0, 0, 9, 1};
    module->writeUserProfileBlock("Ice", "Title", garbage, sizeof garbage);
    EXPECT_FALSE(module->userProfileValue("Ice", "Title", read));
    EXPECT_NE(log.text().find("in userProfileValue( 'Ice', 'Title' )"), std::string::npos);
}
