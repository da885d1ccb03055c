#include <sys/stat.h>
#include <unistd.h>

#include "gui/tests/appmoduletestutil.h"
#include "plib/perror.h"

namespace
{
mode_t modeOf(const std::string& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
}

TEST_F(AppModuleTest, FoldersFollowTheXdgVariablesAndArePrivate)
{
    EXPECT_EQ(std::string(module->getLogPath().c_str()), folder.path("XDG_STATE_HOME") + "/KestruneBE/");
    EXPECT_EQ(std::string(module->getUserDataPath().c_str()), folder.path("XDG_DATA_HOME") + "/KestruneBE/");
    EXPECT_EQ(std::string(module->getImageCachePath().c_str()), folder.path("XDG_CACHE_HOME") + "/KestruneBE/Images/");
    EXPECT_EQ(userIniPath(), folder.path("XDG_CONFIG_HOME") + "/kestrune/com.kestrune.KestruneBE.user.ini");
    EXPECT_EQ(std::string(module->getResourcesPath().c_str()), folder.path("KESTRUNE_RESOURCES") + "/");
    EXPECT_EQ(std::string(module->getAppIniPath().c_str()), folder.path("KESTRUNE_RESOURCES") + "/Kestrune.ini");
    for (const std::string& made :
         {folder.path("XDG_STATE_HOME") + "/KestruneBE", folder.path("XDG_DATA_HOME") + "/KestruneBE/XThemes",
          folder.path("XDG_DATA_HOME") + "/KestruneBE/bg", folder.path("XDG_CACHE_HOME") + "/KestruneBE/Images",
          folder.path("XDG_CONFIG_HOME") + "/kestrune"})
        EXPECT_EQ(modeOf(made), 0700u) << made;
}

TEST_F(AppModuleTest, UnsetXdgVariablesTakeTheirDefaultsBelowTheHome)
{
    const std::string home = getenv("HOME");
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("KESTRUNE_RESOURCES");
    module->initPaths();
    EXPECT_EQ(std::string(module->getLogPath().c_str()), home + "/.local/state/KestruneBE/");
    EXPECT_EQ(std::string(module->getImageCachePath().c_str()), home + "/.cache/KestruneBE/Images/");
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string beside = exe;
    beside = beside.substr(0, beside.rfind('/'));
    beside = beside.substr(0, beside.rfind('/')) + "/share/kestrune/";
    EXPECT_EQ(std::string(module->getResourcesPath().c_str()), beside);
}

TEST_F(AppModuleTest, InitOpensTheDailyLogWithTheProcessId)
{
    ASSERT_EQ(module->Init(), 1);
    const std::string current = std::string(module->getLogPath().c_str()) + "Kestrune.log.0";
    PLog("after init");
    const std::string text = htmltest::readFile(current);
    EXPECT_NE(text.find("PID=" + std::to_string(getpid())), std::string::npos) << text;
    EXPECT_NE(text.find("after init"), std::string::npos);
}

TEST_F(AppModuleTest, InitWithAnUnusableLogFolderAnswers0AndLogsTheError)
{
    htmltest::writeFile(folder.path("blocked"), "a file, not a folder");
    setenv("XDG_STATE_HOME", folder.path("blocked").c_str(), 1);
    EXPECT_EQ(module->Init(), 0);
    EXPECT_NE(log.text().find("PError caught in AppModule::Init(): Unable to create folder '" + folder.path("blocked") +
                              "/KestruneBE'"),
              std::string::npos)
        << log.text();
}

TEST_F(AppModuleTest, TheModuleIsReachedThroughItsAccessorUntilItGoes)
{
    EXPECT_EQ(&AppModule::instance(), module.get());
    EXPECT_THROW(AppModule::getLobbyModule(), PAssert);
    EXPECT_THROW(module->requestQuit(), PAssert);
    start();
    EXPECT_FALSE(AppModule::getLobbyModule().isQuitRequested());
    module->requestQuit();
    EXPECT_TRUE(AppModule::getLobbyModule().isQuitRequested());
    module.reset();
    EXPECT_THROW(AppModule::instance(), PAssert);
    try {
        AppModule::instance();
    } catch (PAssert& err) {
        EXPECT_NE(std::string(err.message()).find("gui/WyxPoker, line 1199"), std::string::npos) << err.message();
    }
}

TEST_F(AppModuleTest, LobbyModuleOpensTheLobbyWindowAsATopMostDialog)
{
    start();
    LobbyModule& lobby = AppModule::getLobbyModule();
    ASSERT_NE(lobby.getLobbyFrame(), nullptr);
    EXPECT_TRUE(module->isDialogAlive(lobby.getLobbyFrame()));
    EXPECT_EQ(lobby.getLobbyFrame()->getWindowKind(), 0);
    EXPECT_TRUE(log.has("Headless dialog 4098 (LOBBY) shown: text '', caption '', buttons , icon 0"));
    EXPECT_TRUE(lobby.getLobbyParentReference().isAlive());
    EXPECT_FALSE(lobby.isLobbyWindowActive());
    lobby.activateLobbyWindow();
    EXPECT_TRUE(lobby.isLobbyWindowActive());
    EXPECT_TRUE(log.has("Headless dialog 4098 (LOBBY) to front"));
    EXPECT_FALSE(lobby.checkUrl("https://kestrune.local/"));
    EXPECT_FALSE(lobby.isLobbyMinimized());
    EXPECT_STREQ(lobby.getServerAddress(LobbyServerKind::cashier).c_str(), "");
    EXPECT_STREQ(lobby.getServerObject(LobbyServerKind::templateServer).c_str(), "");
    EXPECT_STREQ(lobby.className(), "LobbyModule");
}

TEST_F(AppModuleTest, LobbyModuleStartFailsWithoutADialogEngine)
{
    module.reset();
    module = std::make_unique<AppModule>();
    module->initPaths();
    module->createSignalEngine();
    EXPECT_FALSE(module->startLobbyModule());
    EXPECT_NE(log.text().find("LOBBY dialog construction error: "), std::string::npos);
}
