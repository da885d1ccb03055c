#include <stdlib.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gui/appstartsettings.h"
#include "gui/lobbymodule.h"
#include "gui/platformqueries.h"
#include "gui/tableinfo.h"
#include "gui/tests/startfixture.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"
#include "platform/core/singleinstance.h"
#include "plib/pipcfolder.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
// A module in private folders over an install written at test time.
class AppStartTest : public AppStartFixture
{
protected:
    std::string userIniPath() const { return module->getUserIniPath().c_str(); }
    std::string userIniFile() const { return htmltest::readFile(userIniPath()); }
    void writeUserIni(const std::string& text) const { htmltest::writeFile(userIniPath(), text); }
};

bool hasLine(const std::string& file, const std::string& line)
{
    return file.find(line + "\n") != std::string::npos;
}

TEST_F(AppStartTest, StartWritesTheStartEntriesAndKeepsNoPasswordOrSession)
{
    install();
    writeUserIni("[User]\nPWD=@0@c2VjcmV0\nSID=12345\nLogIn=1\n[Debug]\nCpuTracerInterval=2\n");
    ASSERT_EQ(start(), 1) << errorText << log->text();
    const std::string file = userIniFile();
    for (const char* line : {"fffe=lobbytheme", "0=tabletheme", "SingleClick=1", "option=0",
                             "state=2C00000038020202", "lobby-selector=1", "apply-startup-default-tab=1",
                             "AutoCenterSeatOption=1"})
        EXPECT_TRUE(hasLine(file, line)) << line << "\n" << file;
    EXPECT_EQ(file.find("PWD="), std::string::npos) << file;
    EXPECT_EQ(file.find("SID="), std::string::npos) << file;
    EXPECT_EQ(file.find("LogIn="), std::string::npos) << file; // a new installation's first start
    EXPECT_TRUE(module->areOptionsLoaded());
    EXPECT_EQ(module->getCpuTracerPeriod(), 2u * 60000u);
    EXPECT_TRUE(log->has("========= GlobalMemoryStatus ========="));
    EXPECT_NE(log->text().find("Headless dialog 4098"), std::string::npos) << log->text();
    EXPECT_NO_THROW(AppModule::getLobbyModule());
}

TEST_F(AppStartTest, AStoredPasswordIsKeptForANamedUser)
{
    install();
    writeUserIni("[User]\nName=alice\nPWD=0123456789\nSID=12345\n");
    ASSERT_EQ(start(), 1) << errorText;
    const std::string file = userIniFile();
    EXPECT_TRUE(hasLine(file, "PWD=0123456789")) << file;
    EXPECT_EQ(file.find("SID="), std::string::npos) << file;
    EXPECT_EQ(std::string(module->getUserName().c_str()), "alice");
}

TEST_F(AppStartTest, ADamagedUserIniIsReportedAfterTheLobbyStarted)
{
    install();
    writeUserIni("[User]\nName=alice\nthis line is damaged\n");
    ASSERT_EQ(start(), 1) << errorText;
    const std::string text = log->text();
    const size_t lobby = text.find("Headless dialog 4098");
    const size_t report = text.find("TXTCLI_UserXini_file_appears_to_be_co_ELL");
    ASSERT_NE(report, std::string::npos) << text;
    EXPECT_LT(lobby, report);
}

TEST_F(AppStartTest, TheTableOpenLimitsComeFromTheApplicationIni)
{
    install(StartInstall::appIni("[open]\ncontrolTables=2\ncontrolTime=5\n"));
    ASSERT_EQ(start(), 1) << errorText;
    for (int n = 1; n <= 2; ++n) {
        TableAddress address;
        address.server = "table.server";
        address.serverObject = ("table." + std::to_string(n)).c_str();
        ASSERT_NE(module->findOrCreateTable(address, 0, ObjectCreateReason{1, 0}, 1000 + n, 1, 2,
                                            tableTypeOrdinary, false),
                  nullptr);
    }
    // Two openings are the limit: the next waits for the five minutes of the first to pass.
    EXPECT_GT(module->getTableOpenDelay(), 4u * 60000u);
    EXPECT_LE(module->getTableOpenDelay(), 5u * 60000u);
}

struct EarlyExitRow
{
    const char* name;
    std::optional<std::string> appIni; // none: no app ini at all
    int result;
    const char* logLine;
};

const EarlyExitRow earlyExits[] = {
    {"MissingAppIni", std::nullopt, 0, "Kestrune.ini not found"},
    {"AnotherSite", "[App]\nModule=OtherSite\n[Config]\nBackSize=60x80\n", -1, nullptr},
    {"NoSiteKeys", "[Config]\nBackSize=60x80\n", -1, nullptr},
    {"MalformedBackSize", StartInstall::appIni("", "60x80x2"), 0,
     "catch 'Assertion failed: , file gui/WyxPoker.cpp, line 2348' in AppModule::Start()"},
    {"MissingBackSize", "[App]\nModule=KestruneBE\n", 0,
     "catch 'Assertion failed: , file gui/WyxPoker.cpp, line 2348' in AppModule::Start()"},
};

class AppStartEarlyExit : public AppStartTest, public testing::WithParamInterface<EarlyExitRow>
{
};

TEST_P(AppStartEarlyExit, ReturnsItsCodeWithItsLogLine)
{
    const EarlyExitRow& row = GetParam();
    if (row.appIni)
        install(*row.appIni);
    EXPECT_EQ(start(), row.result) << log->text();
    if (row.logLine) {
        EXPECT_NE(log->text().find(row.logLine), std::string::npos) << log->text();
    }
    if (row.result == -1) {
        EXPECT_FALSE(std::filesystem::exists(userIniPath()));
    }
    EXPECT_THROW(AppModule::getLobbyModule(), PAssert);
}

INSTANTIATE_TEST_SUITE_P(, AppStartEarlyExit, testing::ValuesIn(earlyExits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStartTest, TheSiteNameIsASettingComparedIgnoringCase)
{
    install("[App]\nDomain=Kestrune.Example\n[Config]\nBackSize=60x80\n");
    ASSERT_TRUE(AppStartSettings::set("sitename", "kestrune.example"));
    EXPECT_EQ(start(), 1) << errorText;
}

TEST_F(AppStartTest, AnUnsignedAppIniFailsTheStart)
{
    htmltest::writeFile(resources() + "/Kestrune.ini", scrambledFile({StartInstall::appIni()}));
    StartInstall(resources()).setKey();
    EXPECT_EQ(start(), 0);
    EXPECT_NE(log->text().find("catch 'CommSSLVerify: verify failed"), std::string::npos) << log->text();
    EXPECT_NE(errorText.find("TXTCLI_Please_contact_Kestrune_supp_ELL"), std::string::npos) << errorText;
}

TEST_F(AppStartTest, ASecondCopyHandsItsLinkToTheFirstAndStops)
{
    install();
    std::promise<std::string> handedOver;
    auto first = platform::SingleInstance::acquire(PIpcFolder::folder().c_str(), "kestrune",
                                                   [&](const std::string& link) { handedOver.set_value(link); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(start("kestrunebe://table/42"), -1);
    EXPECT_EQ(handedOver.get_future().get(), "kestrunebe://table/42");
    EXPECT_TRUE(log->has("Another instance has been found, terminating..."));
}

TEST_F(AppStartTest, MultiLetsASecondCopyRun)
{
    install(StartInstall::appIni("[Debug]\nMulti=1\n"));
    auto first = platform::SingleInstance::acquire(PIpcFolder::folder().c_str(), "kestrune", [](const std::string&) {});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(start(), 1) << errorText;
}

TEST_F(AppStartTest, TheFirstCopyTakesAHandedOverLinkAndBringsTheLobbyForward)
{
    install();
    ASSERT_EQ(start(), 1) << errorText;
    ASSERT_TRUE(platform::SingleInstance::handOver(PIpcFolder::folder().c_str(), "kestrune", "kestrunebe://table/7"));
    const std::string toFront = "Headless dialog 4098 (LOBBY) to front";
    for (int pass = 0; pass < 100 && log->text().find(toFront) == std::string::npos; ++pass)
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.5, true);
    EXPECT_NE(log->text().find(toFront), std::string::npos) << log->text();
    EXPECT_EQ(module->getPendingStartUrls().count("kestrunebe://table/7"), 1u) << log->text();
}

struct CpuTracerRow
{
    const char* name;
    const char* debugSection;
    uint32_t periodMs;
};

const CpuTracerRow cpuTracerRows[] = {
    {"Zero", "[Debug]\nCpuTracerInterval=0\n", 0},
    {"AboveThousand", "[Debug]\nCpuTracerInterval=1001\n", 0},
    {"Missing", "", 300000},
    {"Empty", "[Debug]\nCpuTracerInterval=\n", 300000},
    {"Thousand", "[Debug]\nCpuTracerInterval=1000\n", 60000000},
};

class AppStartCpuTracer : public AppStartTest, public testing::WithParamInterface<CpuTracerRow>
{
};

TEST_P(AppStartCpuTracer, IntervalDecidesTheTimer)
{
    install();
    writeUserIni(GetParam().debugSection);
    ASSERT_EQ(start(), 1) << errorText;
    EXPECT_EQ(module->getCpuTracerPeriod(), GetParam().periodMs);
}

INSTANTIATE_TEST_SUITE_P(, AppStartCpuTracer, testing::ValuesIn(cpuTracerRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The saved session block as the module writes it: the user name sealed for this machine, then the
// seven account values.
void writeSessionBlock(AppModule& module, const char* name)
{
    std::vector<PNameValue> machine;
    CommSSLSystemInfo::getSystemInfo(machine);
    PBlock sealed;
    CommSSLSystemInfo::encryptPassword(sealed, machine, name);
    CommMsgBody block;
    block.composePBlock(sealed).composeUINT32(7).composeINT64(11).composeUINT32(13).composeINT64(17);
    block.composeUINT32(19).composeINT64(23).composeINT64(29);
    module.writeUserProfileBlockFromBody("User", "File", block);
}

struct SessionRow
{
    const char* name;
    const char* writtenFor;
    uint32_t logInFlags;
    uint64_t userFlags;
    uint32_t w3;
    uint64_t w4;
    uint32_t w5;
    uint64_t w6;
    uint64_t w7;
};

const SessionRow sessionRows[] = {
    {"SameUserTakesTheValuesOver", "alice", 7, 11, 13, 17, 19, 23, 29},
    {"AnotherUserLeavesThemAtZero", "bob", 0, 0, 0, 0, 0, 0, 0},
};

class AppStartSession : public AppStartTest, public testing::WithParamInterface<SessionRow>
{
};

TEST_P(AppStartSession, SavedBlockCountsOnlyForItsOwnUser)
{
    const SessionRow& row = GetParam();
    install();
    writeUserIni("[User]\nName=alice\n");
    module->readUserIni();
    writeSessionBlock(*module, row.writtenFor);
    ASSERT_EQ(start(), 1) << errorText;
    EXPECT_EQ(module->getLogInFlags(), row.logInFlags);
    EXPECT_EQ(module->getUserFlags(), row.userFlags);
    EXPECT_EQ(module->getAccountWord3(), row.w3);
    EXPECT_EQ(module->getAccountWord4(), row.w4);
    EXPECT_EQ(module->getAccountFlags(), row.w5);
    EXPECT_EQ(module->getAccountFlags64(), row.w6);
    EXPECT_EQ(module->getMailFlags(), row.w7);
}

INSTANTIATE_TEST_SUITE_P(, AppStartSession, testing::ValuesIn(sessionRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStartTest, InstanceParametersCarryTheClientAndNeverLogTheMachineValues)
{
    install(StartInstall::appIni("[Debug]\nVer=4321\n"));
    writeUserIni("[Themes]\n0=green;big\nfffe=night\n");
    ASSERT_EQ(start(), 1) << errorText;
    CommMsgParser parser(module->getInstanceParam());
    const char *mac, *sysvol, *installId, *field4, *display, *birth, *dashed, *machine;
    uint32_t site, platformKind, mode, two, clientKind, version, a, b, c, d;
    parser.parseString(mac).parseString(sysvol).parseString(installId).parseString(field4).parseString(display);
    parser.parseString(birth).parseUINT32(site).parseUINT32(platformKind).parseUINT32(mode).parseUINT32(two);
    parser.parseUINT32(clientKind).parseUINT32(version).parseString(dashed).parseUINT32(a).parseUINT32(b);
    parser.parseUINT32(c).parseUINT32(d).parseString(machine);
    EXPECT_EQ(std::string(display), "green,night,100 ## [0");
    const uint32_t dateOfBirth = AppModule::getDateOfBirth(); // process-wide, 0 until a log-in gives it
    char expectedBirth[16] = "";
    if (dateOfBirth)
        snprintf(expectedBirth, sizeof expectedBirth, "%04u%02u%02u", dateOfBirth & 0xFFFF, (dateOfBirth >> 16) & 0xFF,
                 dateOfBirth >> 24);
    EXPECT_EQ(std::string(birth), expectedBirth);
    EXPECT_EQ(std::vector<uint32_t>({site, platformKind, mode, two, clientKind, version, a, b, c, d}),
              std::vector<uint32_t>({512, 2, 3 | 0x2BA0, 2, 1, 4321, 1, 2, 1, 1}));
    const std::string expectedMachine = getMachineId().c_str();
    EXPECT_EQ(std::string(machine), expectedMachine.empty() ? "NA" : expectedMachine);
    const std::string text = log->text();
    for (const char* value : {mac, sysvol, installId}) {
        if (*value) {
            EXPECT_EQ(text.find(value), std::string::npos) << value;
        }
    }
    EXPECT_NE(text.find("\nGUID /\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SYSVOL\n"), std::string::npos) << text;
}

TEST_F(AppStartTest, LogSystemInfoGivesTheVersionAndTheMarker)
{
    uint32_t number = 0;
    PString text;
    EXPECT_EQ(module->logSystemInfo(number, text), '[');
    EXPECT_EQ(number, 100u);
    EXPECT_EQ(std::string(text.c_str()), "100");
    EXPECT_NE(log->text().find("========= Linux "), std::string::npos);
    EXPECT_NE(log->text().find("Client Kestrune - 100  ["), std::string::npos) << log->text();
}

struct HelpMergeRow
{
    const char* name;
    const char* help;
    const char* merged;
};

const HelpMergeRow helpMerges[] = {
    {"MinAboveTheVersionIgnoresTheHelp", "[Ver]\nMin=101\n[Connect]\nsni=other\n",
     "[Connect]\nsni=static\ntestcert=0\n\n[Debug]\nVer=100\n\n"},
    {"MaxBelowTheVersionIgnoresTheHelp", "[Ver]\nMax=99\n[Connect]\nsni=other\n",
     "[Connect]\nsni=static\ntestcert=0\n\n[Debug]\nVer=100\n\n"},
    {"PlusSectionSetsSingleKeys", "[+connect]\nSNI=other\nextra=1\n",
     "[Connect]\nsni=other\ntestcert=0\nextra=1\n\n[Debug]\nVer=100\n\n"},
    {"PlainSectionReplacesTheWhole", "[Ver]\nMin=100\nMax=100\n[Connect]\nextra=1\n",
     "[Connect]\nextra=1\n\n[Debug]\nVer=100\n\n[Ver]\nMin=100\nMax=100\n\n"},
    {"NewSectionIsAppended", "[+Help]\nurl=x\n", "[Connect]\nsni=static\ntestcert=0\n\n[Debug]\nVer=100\n\n[Help]\nurl=x\n\n"},
};

class HelpIniMerge : public AppStartTest, public testing::WithParamInterface<HelpMergeRow>
{
};

TEST_P(HelpIniMerge, OverlaysTheAppIniAsTheHelpSays)
{
    EncIniFile app, help;
    const std::string appText = "[Connect]\nsni=static\ntestcert=0\n[Debug]\nVer=100\n";
    app.loadFromBuffer(appText.data(), appText.size());
    help.loadFromBuffer(GetParam().help, strlen(GetParam().help));
    module->mergeHelpIni(app, help);
    EXPECT_EQ(sectionsOf(app), GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(, HelpIniMerge, testing::ValuesIn(helpMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformQueries, AnswerWithTheDesktopClientsValues)
{
    EXPECT_EQ(getPlatformKind(), 2);
    EXPECT_EQ(getFeaturePlatformId(), 2);
    EXPECT_EQ(getClientKind(), 1);
    EXPECT_EQ(getInstanceCode(), 1);
    EXPECT_STREQ(getWebClientName(), "web");
    uint32_t color = 0;
    EXPECT_TRUE(getSystemColor("window", color));
    EXPECT_EQ(color, 0xFFFFFFu);
    EXPECT_TRUE(getSystemColor("TextHighlight", color));
    EXPECT_EQ(color, 0xC56A31u);
    EXPECT_FALSE(getSystemColor("BUTTON", color));
    const std::string uuid = generateUuid().c_str();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid[14], '4');
    EXPECT_NE(uuid, generateUuid().c_str());
}

TEST(PlatformQueries, NoDisplayListsNone)
{
    const char* display = getenv("DISPLAY");
    const std::optional<std::string> saved = display ? std::optional<std::string>(display) : std::nullopt;
    unsetenv("DISPLAY");
    EXPECT_EQ(std::string(getDisplayList().c_str()), "0");
    EXPECT_EQ(getActiveDisplayCount(), 1);
    if (saved)
        setenv("DISPLAY", saved->c_str(), 1);
}
}
