#ifndef gui_tests_startfixture_h_included
#define gui_tests_startfixture_h_included

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gui/appstartsettings.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/i18n/i18n_str.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"
#include "protocols/tests/inixortestutil.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslkeys.h"
#include "rovazuz2a/tests/openssltool.h"

// The install files of a client written at test time: one RSA key pair made with the openssl tool
// for the process, each file scrambled and signed with it as the operator would, and the public
// key set as the signed-INI key.
class StartInstall
{
public:
    // The application ini of the fixture; extra lines are appended (a later section of the same
    // name continues the first).
    static std::string appIni(const std::string& extra = "", const std::string& backSize = "60x80")
    {
        return "[App]\nModule=KestruneBE\nDomain=kestrune.local\n"
               "[ConnectR]\nhost0=127.0.0.1\nport0=14000\n"
               "[Theme]\nLobby=lobbytheme\nTable=tabletheme\n"
               "[Config]\nBackSize=" + backSize + "\n" + extra;
    }

    explicit StartInstall(std::string folder_) : folder(std::move(folder_))
    {
        setKey();
        writeMessageFile();
    }

    // Writes the text as a scrambled file signed with the fixture's key.
    void writeSigned(const std::string& name, const std::string& text) const
    {
        writeFile(folder + "/" + name, scrambledFile({"#" + signatureOf(text) + "\n" + text}));
    }
    // The localised message file, signed with the fixture's key and scrambled with the current
    // constant: the message lines of the given text; by default every client text shows its key.
    void writeMessageFile(const std::string& lines = keysAsTexts()) const
    {
        const std::string text = "#" + signatureOf(lines) + "\n" + lines;
        PBlock file;
        i18nComposeMessageFile(file, text.data(), text.size(), I18nSettings::scrambleByte());
        writeFile(folder + "/i18n.msg_cli.txt", bytesOf(file));
    }
    static std::string keysAsTexts()
    {
        std::string lines;
        for (const PMsgKey& key : i18nBuiltInKeys(i18nClientTable))
            lines += std::string("en ") + key.name + " 0 " + key.name + "\n";
        return lines;
    }
    void setKey() const { CommSSLKeys::set("signedinikey", publicKey().c_str()); }
    // The public key as the setting takes it (Base64 of the DER PKCS#1 key).
    static std::string publicKey()
    {
        const std::string der = tool().read("install.rsapub.der");
        PString out;
        CommSSLBase64::encode(out, bytes(der), der.size());
        return out.c_str();
    }
    static OpenSSLTool& tool()
    {
        static std::unique_ptr<OpenSSLTool> made;
        if (!made) {
            made = std::make_unique<OpenSSLTool>();
            made->makeRSAKey("install", 2048);
        }
        return *made;
    }

private:
    static std::string signatureOf(const std::string& text)
    {
        tool().write("signed", text);
        tool().write("sig", tool().output({"dgst", "-sha1", "-sign", tool().path("install.pem"), tool().path("signed")}));
        std::string b64 = tool().printed({"base64", "-A", "-in", tool().path("sig")});
        while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r'))
            b64.pop_back();
        return b64;
    }

    const std::string folder;
};

// A module in private folders (its own XDG folders, runtime folder and resources, no display)
// after Init, started as the program starts it over an install written at test time.
class AppStartFixture : public testing::Test
{
protected:
    static constexpr const char* folderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "KESTRUNE_RESOURCES"};

    void SetUp() override
    {
        for (const char* name : folderVariables) {
            saved[name] = savedValue(name);
            std::filesystem::create_directories(folder.path(name));
            setenv(name, folder.path(name).c_str(), 1);
        }
        saved["DISPLAY"] = savedValue("DISPLAY");
        unsetenv("DISPLAY");
        module = std::make_unique<AppModule>();
        ASSERT_EQ(module->Init(), 1);
        log = std::make_unique<htmltest::LogCapture>();
    }

    void TearDown() override
    {
        htmltest::pumpMainLoop();
        module.reset();
        log.reset();
        CommSSLKeys::reset();
        AppStartSettings::reset();
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::string resources() const { return folder.path("KESTRUNE_RESOURCES"); }
    void install(const std::string& appIniText = StartInstall::appIni()) const
    {
        StartInstall(resources()).writeSigned("Kestrune.ini", appIniText);
    }
    int start(const char* url = "")
    {
        PString error;
        const int result = module->Start(error, url);
        errorText = error.c_str();
        return result;
    }

    htmltest::TempFolder folder;
    std::unique_ptr<htmltest::LogCapture> log;
    std::unique_ptr<AppModule> module;
    std::string errorText;

private:
    static std::optional<std::string> savedValue(const char* name)
    {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved;
};

#endif
