#ifndef gui_tests_authreportstestutil_h_included
#define gui_tests_authreportstestutil_h_included

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/authserverconn.h"
#include "gui/commclientprocessor.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/tests/commcliconntest.h"

// An authenticated session connection that the regulator always admits, with a server to go to:
// each connection shows as its "ReportsConnection::connect" line. It keeps what reaches its hooks.
class ReportsConnection : public AuthClientConnection
{
public:
    const char* className() const override { return "ReportsConnection"; }
    const char* serverAddress() override { return "127.0.0.1:1"; }
    const char* serverObject() override { return "reports"; }
    const char* connectionType() override { return "CLI.reports"; }
    bool ownerFlag() override { return playMoney; }
    bool admitLogInPrompt(ConnectionCredentials) override { return true; }
    void OnClosed(int32_t code, const char* message) override
    {
        closes.emplace_back(code, message ? message : "");
        AuthClientConnection::OnClosed(code, message);
    }
    bool processSignal(int32_t id, void*) override
    {
        otherSignals.push_back(id);
        return true;
    }
    bool processDialogSignal(Dialog* dialog, int32_t answer) override
    {
        otherDialogs.emplace_back(dialog->getDialogId(), answer);
        return false;
    }
    // The library's close with its body.
    bool close(int code, const char* message, const CommMsgBody* body = nullptr)
    {
        return closed(code, message, body);
    }

    DialogParentReference dialogParent() override
    {
        return parent.isAlive() ? parent : AuthClientConnection::dialogParent();
    }

    bool playMoney = false;
    DialogParentReference parent;
    std::vector<std::pair<int32_t, std::string>> closes;
    std::vector<int32_t> otherSignals;
    std::vector<std::pair<int32_t, int32_t>> otherDialogs;
};

// The module started with its connection pool over a recording transport, a logged-in user and
// one connection; the box lines of the headless engine.
class AuthReportsTest : public AppModuleTest
{
public:
    using Closes = std::vector<std::pair<int32_t, std::string>>;

    static std::string box(int32_t id, const std::string& templ, const std::string& text, const std::string& caption,
                           const std::string& buttons, int icon)
    {
        return "Headless dialog " + std::to_string(id) + " (" + templ + ") shown: text '" + text + "', caption '" +
               caption + "', buttons " + buttons + ", icon " + std::to_string(icon);
    }
    // An application message: the caption, the OK button, the icon of the kind.
    static std::string appMessage(const std::string& text, int icon = 16, int32_t id = 0)
    {
        return box(id, "MSGBOX", text, "Kestrune", "1:TXTCLI_OK", icon);
    }
    static std::string shown(int32_t id, const std::string& templ)
    {
        return "Headless dialog " + std::to_string(id) + " (" + templ + ") shown";
    }
    // A request of the unauthenticated regulator connection, which has no server in these tests.
    static constexpr const char* regulatorRequest = "IncubatorNullConnection::nowhere";

protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        module->setCaption("Kestrune");
        module->createConnectionPoolHolder(transport);
        AppModule::AuthCredentials credentials;
        credentials.userName = "alice";
        credentials.password = "s3cret";
        module->setAuth(credentials);
        connection = std::make_unique<ReportsConnection>();
    }

    void TearDown() override
    {
        connection.reset();
        module->destroyConnectionPoolHolder();
        AppModuleTest::TearDown();
    }

    size_t connects() const { return log.count("ReportsConnection::connect\n"); }
    bool isOpen(int32_t id) const { return module->findDialogById(id) != nullptr; }

    // A log-in server reply as the log-in server connection posts it: a record, or none when it
    // connected.
    void reply(int32_t id, std::unique_ptr<AuthServerReply> record)
    {
        connection->signalPart().postSignal(id, record.release());
        htmltest::pumpMainLoop();
    }
    static std::unique_ptr<AuthServerReply> record(int32_t code, const char* text = "",
                                                    std::unique_ptr<CommMsgBody> body = nullptr)
    {
        auto r = std::make_unique<AuthServerReply>();
        r->code = code;
        r->text = text;
        r->body = std::move(body);
        return r;
    }
    void closeWith(int code, const char* message, const CommMsgBody* body = nullptr)
    {
        connection->close(code, message, body);
        htmltest::pumpMainLoop();
    }

    CliConnTestInterface transport;
    std::unique_ptr<ReportsConnection> connection;
};

#endif
