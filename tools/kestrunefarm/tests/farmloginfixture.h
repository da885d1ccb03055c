#ifndef tools_kestrunefarm_tests_farmloginfixture_h_included
#define tools_kestrunefarm_tests_farmloginfixture_h_included

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/serverdirectorysettings.h"
#include "gui/tests/authtestconnection.h"
#include "gui/tests/startfixture.h"
#include "gui/wyxpoker.h"
#include "html/htmlheadlessdialogengine.h"
#include "platform/core/runloop.h"
#include "tools/kestrunefarm/regulatorclientscript.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/kestrunefarm/tests/farmchild.h"

// The echo stand-in of a later subsystem's connection, asking the regulator connection's gate like
// every authenticated connection does (the plain stand-in answers the gate itself).
class GatedEchoConnection : public AuthTestConnection
{
public:
    GatedEchoConnection(Record& record_, std::string address_)
        : AuthTestConnection(record_, std::move(address_)), gateRecord(record_)
    {
    }

    bool admitLogInPrompt(ConnectionCredentials mode) override
    {
        const bool admitted = AuthClientConnection::admitLogInPrompt(mode);
        gateRecord.push_back("admit " + std::to_string(static_cast<uint32_t>(mode)) + (admitted ? " yes" : " no"));
        return admitted;
    }

private:
    Record& gateRecord;
};

// The farm in a child process with the logged-in client's regulator ([regulatorclient]) and the
// echo object behind its "PPWDSID" log-in; the module started in this process through Start over
// an install that names the farm as its server and regulator. Nobody is logged in until the test
// answers the log-in prompt (logInThroughPrompt).
class FarmLogInFixture : public AppStartFixture
{
protected:
    static constexpr const char* farmUser = "farm-e2e-user";
    static constexpr const char* farmPassword = "Vn3$farm e2e pass";
    static constexpr auto waitLimit = std::chrono::seconds(30);
    // Any "ip:<host>:<port>" name takes the install's main rule, which leads to the farm.
    static constexpr const char* echoAddress = "ip:echo.kestrune.test:26002";
    static constexpr const char* regulatorAddress = "ip:regulator.kestrune.test:26002";

    void TearDown() override
    {
        echo.reset();
        AppStartFixture::TearDown();
        ServerDirectorySettings::reset();
    }

    // The farm with these [regulatorclient] keys (one "key=value" a line; "record=" and the user id
    // of the status are set here),
    // then the module started. Further farm sections may follow in extraSections.
    void startFarm(const std::string& regulatorClientKeys, const std::string& extraSections = "")
    {
        const FarmTls tls(folder.path("farmcerts"));
        const std::string farmIni = folder.path("farm.ini");
        tls.saveSettings(farmIni, farmUser, farmPassword);
        recordFile = folder.path("regulatorclient.record");
        // The status names the logged-in user, as the real regulator's does; a key given later wins.
        std::ofstream(farmIni, std::ios::app) << "[" << RegulatorClientScript::sectionName << "]\nrecord=" << recordFile
                                              << "\nstatus.userid=" << farmUser << "\n" << regulatorClientKeys << "\n"
                                              << extraSections;
        farm = std::make_unique<FarmChild>(farmIni, folder.path("farm.log"));
        ASSERT_GT(farm->port(), 0) << farm->log();

        install(FarmTls::clientAppIni(farm->port()));
        tls.trustIn(resources());
        ServerDirectorySettings::set("regulatoraddress", regulatorAddress);
        ServerDirectorySettings::set("regulatorobject", RegulatorServerObject::objectName);
        ASSERT_EQ(start(), 1) << errorText;
    }

    RegulatorConnection& regulator() { return AppModule::getLobbyModule().getRegulatorConnection(); }
    HtmlHeadlessDialogEngine& engine() { return *HtmlHeadlessDialogEngine::current(); }
    bool dialogOpen(int32_t id) { return AppModuleFacade::findDialogById(id) != nullptr; }

    // The echo stand-in (made once) and a request posted on it with the mode; its hooks and
    // replies go to echoRecord.
    GatedEchoConnection& echoConnection()
    {
        if (!echo)
            echo = std::make_unique<GatedEchoConnection>(echoRecord, echoAddress);
        return *echo;
    }
    void postEcho(const std::string& text, ConnectionCredentials mode = ConnectionCredentials::connectAskLogIn)
    {
        std::unique_ptr<AuthClientConnection::Session> session = std::make_unique<AuthEchoSession>(echoRecord, text);
        echoConnection().post(session, mode, false);
    }
    bool echoRecorded(const std::string& event) const
    {
        return std::find(echoRecord.begin(), echoRecord.end(), event) != echoRecord.end();
    }

    // Runs the main loop until the condition holds; false after the limit.
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + waitLimit;
        while (!done() && std::chrono::steady_clock::now() < end)
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.1, true);
        htmltest::pumpMainLoop();
        return done();
    }
    // Until the log holds the piece count times.
    bool waitFor(const std::string& piece, size_t count = 1)
    {
        return waitUntil([&] { return log->count(piece) >= count; });
    }
    // Waits for the regulator's log-in prompt, types the farm's user and password and clicks "ok".
    void logInThroughPrompt()
    {
        const int32_t prompt = AuthClientConnectionImpl::logInPromptDialogId;
        ASSERT_TRUE(waitUntil([&] { return dialogOpen(prompt); })) << log->text();
        ASSERT_TRUE(engine().setItemText(prompt, "username", farmUser));
        ASSERT_TRUE(engine().setItemText(prompt, "password", farmPassword));
        ASSERT_TRUE(engine().click(prompt, "ok"));
    }

    // Logs in without a waiting connection: the status check asks for the prompt, the test answers
    // it, and the check's reply confirms the status (the farm's [regulatorclient] keys decide it).
    void logIn()
    {
        regulator().checkPlayerStatus(DialogParentReference(), ConnectionCredentials::connectAskLogIn);
        logInThroughPrompt();
        ASSERT_TRUE(waitUntil([&] { return regulator().isPlayerStatusConfirmed(); })) << log->text() << farm->log();
    }

    // The requests the farm's regulator recorded, "<number> <body in hex>" each.
    std::vector<std::string> records() const
    {
        std::ifstream in(recordFile);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The record of a status request ("[" and the version digits of this client).
    std::string statusRequestRecord() const
    {
        uint32_t versionNumber = 0;
        PString versionText;
        module->logSystemInfo(versionNumber, versionText);
        std::string hex = "7100 5b";
        static const char digits[] = "0123456789abcdef";
        for (char c : std::to_string(versionNumber)) {
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[static_cast<unsigned char>(c) & 0xF];
        }
        return hex + "00";
    }

    // The box line the headless engine logged when the dialog showed.
    bool shown(int32_t dialogId, const std::string& templateId, const std::string& text)
    {
        return log->text().find("Headless dialog " + std::to_string(dialogId) + " (" + templateId + ") shown: text '" +
                                text + "'") != std::string::npos;
    }

    std::string recordFile;
    std::unique_ptr<FarmChild> farm;
    AuthTestConnection::Record echoRecord;
    std::unique_ptr<GatedEchoConnection> echo;
};

#endif
