#ifndef gui_tests_sessiontestserver_h_included
#define gui_tests_sessiontestserver_h_included

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/tests/commtmlocaltest.h"

// The messages of the test sessions, and only these.
enum SessionTestMsg : uint32_t
{
    // STRING name, BYTE action, INT16 code. Answered with MSG_TEST_ASK_REPLY unless the action closes.
    MSG_TEST_ASK = 101,
    // INT16 code, STRING text when the code is not 0, STRING name.
    MSG_TEST_ASK_REPLY = 102,
    // STRING name. Never answered.
    MSG_TEST_NOTICE = 103,
    // BLOCK (a STRING under the guard), BLOCK (bytes under the guard).
    MSG_TEST_SECRET = 104,
    // INT16 0, then the two blocks, each protected again by the server's guard.
    MSG_TEST_SECRET_REPLY = 105,
};

enum class SessionTestAction : uint8_t
{
    answer = 0,
    closeOnce = 1,  // the first request of a name closes the logical connection with the code
    errorReply = 2, // answered with the code and sessionTestErrorText
};
inline constexpr const char* sessionTestErrorText = "test error";

// The server object behind the test connections (type "CLI.session_test", NULL guard), on a local
// thread. Each request is recorded as "<verb> <name>" (ask, notice, secret) before it is answered.
class SessionTestServerObject : public CommServerObject
{
public:
    static constexpr const char* connectionType = "CLI.session_test";

    SessionTestServerObject(_CommInterface& inter, LocalEvents& record);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    class Connection;
    class ConnectionFactory : public CommServerConnectionFactory
    {
    public:
        ConnectionFactory(SessionTestServerObject& object_, CommServerGuardFactory& guards)
            : CommServerConnectionFactory(guards), object(object_)
        {
        }
        std::unique_ptr<CommServerConnection> createConnection() override;

    private:
        SessionTestServerObject& object;
    };

    LocalEvents& record;
    CommServerNullGuardFactory guards;
    ConnectionFactory factory{*this, guards};
    CommServerConnectionPool pool;
    // Names whose close already happened; closes asked during a message run after it.
    std::set<std::string> closedOnce;
    struct Close
    {
        uint32_t connId;
        uint16_t code;
    };
    std::vector<Close> closes;
};

class SessionTestServerFactory : public CommServerObjectFactory
{
public:
    explicit SessionTestServerFactory(LocalEvents& record_) : record(record_) {}
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<SessionTestServerObject>(inter, record);
    }

private:
    LocalEvents& record;
};

#endif
