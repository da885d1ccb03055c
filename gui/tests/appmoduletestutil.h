#ifndef gui_tests_appmoduletestutil_h_included
#define gui_tests_appmoduletestutil_h_included

#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/i18n/tests/i18ntestutil.h"
#include "gui/lobbymodule.h"
#include "gui/wyxpoker.h"
#include "html/htmlheadlessdialogengine.h"
#include "html/tests/htmltestutil.h"

// An application module in private folders with the signal engine and the headless dialog
// engine; the process log goes to a private file.
class AppModuleTest : public testing::Test
{
protected:
    static constexpr const char* folderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                      "XDG_STATE_HOME", "KESTRUNE_RESOURCES"};

    void SetUp() override
    {
        for (const char* name : folderVariables) {
            const char* old = getenv(name);
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            setenv(name, folder.path(name).c_str(), 1);
        }
        module = std::make_unique<AppModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
    }

    void TearDown() override
    {
        htmltest::pumpMainLoop();
        module.reset();
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Reads user.ini (written first when text is given) and starts the lobby module.
    void start(const char* userIniText = nullptr)
    {
        if (userIniText)
            htmltest::writeFile(userIniPath(), userIniText);
        module->readUserIni();
        ASSERT_TRUE(module->startLobbyModule());
    }

    // Opens a dialog as the reports do: over the lobby, shown, at the default place.
    bool openOverLobby(Dialog* dialog)
    {
        return module->openDialog(dialog, DialogParentReference(), 1, 0, nullptr, 1,
                                  HtmlDialogCreateParam::defaultPlacement);
    }

    std::string userIniPath() const { return module->getUserIniPath().c_str(); }
    std::string userIniFile() const { return htmltest::readFile(userIniPath()); }
    HtmlHeadlessDialogEngine& engine() { return *HtmlHeadlessDialogEngine::current(); }
    size_t openDialogs() { return engine().dialogs().size(); }

    htmltest::TempFolder folder;
    htmltest::LogCapture log;
    // Every client text shows its key.
    I18nTextsInstaller texts;
    std::unique_ptr<AppModule> module;

private:
    std::map<std::string, std::optional<std::string>> saved;
};

#endif
