#include "gui/authserverconn.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/tests/authtestconnection.h"
#include "gui/tests/localserverfixture.h"
#include "rovazuz2a/commguardnull.h"

namespace
{
using Record = AuthTestConnection::Record;

constexpr uint32_t echoId = AuthEchoObject::MSG_AUTH_ECHO;

// The echo object on the routing table's local thread behind the NULL guard; the test stand-in
// connects to it through the application's processor.
class AuthClientConnectionTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        startServer(AuthEchoObject::objectName, serverFactory);
        start(); // the log-in state is announced to the lobby
    }

    std::unique_ptr<AuthTestConnection> makeConnection()
    {
        return std::make_unique<AuthTestConnection>(record, AuthEchoObject::objectName, &clientGuards);
    }
    bool recorded(const std::string& event) const
    {
        return std::find(record.begin(), record.end(), event) != record.end();
    }
    bool pumpUntilRecorded(const std::string& event)
    {
        return pumpUntil([&] { return recorded(event); });
    }
    std::unique_ptr<AuthClientConnection::Session> echo(const std::string& text, uintptr_t key = 0,
                                                        uint16_t closeCode = 0, int closes = 0)
    {
        return std::make_unique<AuthEchoSession>(record, text, key, closeCode, closes);
    }
    void post(AuthClientConnection& conn, std::unique_ptr<AuthClientConnection::Session> session,
              ConnectionCredentials mode = ConnectionCredentials::connectIfLoggedIn, bool replace = false)
    {
        conn.post(session, mode, replace);
        EXPECT_FALSE(session);
    }
    void logIn(uint32_t state = 1) { module->confirmAuth(nullptr, state, false); }
    // The server's requests and log-ins, in order.
    std::vector<std::string> serverEvents() const { return script.events(); }
    bool serverHas(const std::string& event) const
    {
        const std::vector<std::string> all = script.events();
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    static std::string hex(uint32_t id)
    {
        char text[16];
        snprintf(text, sizeof text, "%08X", id);
        return text;
    }

    AuthEchoScript script;
    CommServerNullGuardFactory serverGuards;
    AuthEchoObjectFactory serverFactory{serverGuards, script, [this] { server.add("serving"); }};
    CommClientNullGuardFactory clientGuards;
    Record record;
};

TEST_F(AuthClientConnectionTest, APostWhileLoggedOutWithConnectIfLoggedInDropsTheQueueAndConnectsNothing)
{
    auto conn = makeConnection();
    post(*conn, echo("A"));
    EXPECT_EQ(record, (Record{"closed 0 ''", "destroyed A", "idle"}));
    EXPECT_EQ(conn->sessionCount(), 0u);
    EXPECT_FALSE(conn->isRegistered());
    EXPECT_FALSE(log.has("AuthTestConnection::connect"));
}

TEST_F(AuthClientConnectionTest, ALoggedInPostConnectsSendsAndLetsTheConnectionGoWhenTheQueueDrains)
{
    logIn();
    auto conn = makeConnection();
    post(*conn, echo("A"));
    post(*conn, echo("B"));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(record, (Record{"admit 2", "confirm 1 1", "established, pending 0", "connected", "send A", "reply A",
                              "destroyed A", "send B", "reply B", "destroyed B", "idle"}));
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"login", "echo A", "echo B"}));
    const std::string id = hex(conn->connectionId());
    EXPECT_TRUE(log.has("AuthTestConnection::connect"));
    EXPECT_TRUE(log.has("{ " + id + " } AuthTestConnection::connected"));
    EXPECT_TRUE(log.has("{ " + id + " } AuthTestConnection::disconnect"));
    EXPECT_FALSE(conn->isRegistered());
    EXPECT_FALSE(conn->isActive());
}

TEST_F(AuthClientConnectionTest, ConnectAskLogInOnAConnectionTheRegulatorHoldsBackConnectsNothing)
{
    auto conn = makeConnection();
    conn->admit = false;
    post(*conn, echo("A"), ConnectionCredentials::connectAskLogIn);
    post(*conn, echo("B"), ConnectionCredentials::connectAskLogIn);
    EXPECT_EQ(record, (Record{"admit 1", "admit 1"}));
    EXPECT_EQ(conn->sessionCount(), 2u);
    EXPECT_FALSE(conn->isRegistered());
    // Admitted later, the regulator connects it with connectAlways.
    conn->admit = true;
    conn->connectIfLoggedIn(ConnectionCredentials::connectAlways);
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"login", "echo A", "echo B"}));
}

// Nobody logged in: the first post asks for the log-in, the second finds the prompt open and only
// brings it forward; nothing connects and the queue waits for the answer.
TEST_F(AuthClientConnectionTest, ConnectAskLogInWhileLoggedOutOpensThePromptOnce)
{
    auto conn = makeConnection();
    post(*conn, echo("A"), ConnectionCredentials::connectAskLogIn);
    post(*conn, echo("B"), ConnectionCredentials::connectAskLogIn);
    std::vector<Dialog*> open;
    EXPECT_EQ(module->collectDialogsById(AuthClientConnectionImpl::logInPromptDialogId, open), 1u);
    EXPECT_EQ(record, (Record{"admit 1", "admit 1"}));
    EXPECT_EQ(conn->sessionCount(), 2u);
    EXPECT_FALSE(conn->isRegistered());
}

TEST_F(AuthClientConnectionTest, AListedIdIsRefusedWhileTheLogInIsLimitedAndAnUnlistedOneIsSent)
{
    CommMsgBody greeting; // the server keeps the log-in limited
    CommMsgBody limited;
    limited.composeUINT32(1001);
    greeting.composeUINT32(0).composeMsgBody(limited);
    script.setGreeting(&greeting);
    logIn(3);
    auto conn = makeConnection();
    conn->limitedIds = {7, echoId, 1002};
    ASSERT_FALSE(conn->postEcho("refused"));
    EXPECT_TRUE(log.has("{ " + hex(conn->connectionId()) + " } AuthTestConnection::limited 201"));
    EXPECT_EQ(record, (Record{"limited 201"}));
    EXPECT_EQ(conn->pendingMessageCount(), 0u);
    EXPECT_NE(module->findDialogById(AuthClientConnectionImpl::functionalityBlockedDialogId), nullptr);

    // A session whose send is refused is dropped.
    record.clear();
    post(*conn, echo("S"), ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_TRUE(recorded("refused S"));
    EXPECT_TRUE(recorded("destroyed S"));
    EXPECT_FALSE(recorded("reply S"));

    conn->limitedIds = {7, 1002};
    record.clear();
    post(*conn, echo("T"), ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_TRUE(recorded("reply T"));
    EXPECT_TRUE(serverHas("echo T"));
    EXPECT_FALSE(serverHas("echo S"));
}

TEST_F(AuthClientConnectionTest, DirectPostsMadeWhileConnectingGoOutInOrderBeforeTheConnectedHooks)
{
    logIn();
    auto conn = makeConnection();
    conn->keepIdle = true;
    ASSERT_TRUE(conn->postEcho("one"));
    conn->connectIfLoggedIn(ConnectionCredentials::connectIfLoggedIn);
    ASSERT_TRUE(conn->isRegistered());
    ASSERT_TRUE(conn->postEcho("two"));
    ASSERT_TRUE(conn->postEcho("three"));
    EXPECT_EQ(conn->pendingMessageCount(), 3u);
    ASSERT_TRUE(pumpUntilRecorded("direct reply three"));
    EXPECT_EQ(record, (Record{"admit 2", "confirm 1 1", "established, pending 0", "connected", "direct reply one",
                              "direct reply two", "direct reply three"}));
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"login", "echo one", "echo two", "echo three"}));
    // Connected: a post goes out at once.
    ASSERT_TRUE(conn->postEcho("four"));
    EXPECT_EQ(conn->pendingMessageCount(), 0u);
    ASSERT_TRUE(pumpUntilRecorded("direct reply four"));
}

// Each row: the greeting the server grants with, the log-in state before, the state after.
struct GreetingRow
{
    const char* name;
    int kind; // 0 none, 1 a lone UINT32, 2 a nested code, 3 a nested code and its text
    uint32_t code;
    uint32_t stateBefore;
    uint32_t confirmed;
    uint32_t stateAfter;
};
void PrintTo(const GreetingRow& row, std::ostream* os)
{
    *os << row.name;
}

class AuthClientConnectionGreetingTest : public AuthClientConnectionTest,
                                         public testing::WithParamInterface<GreetingRow>
{
};

TEST_P(AuthClientConnectionGreetingTest, TheGreetingsCodeSetsTheLogInState)
{
    const GreetingRow& row = GetParam();
    CommMsgBody greeting;
    if (row.kind >= 1)
        greeting.composeUINT32(77);
    if (row.kind >= 2) {
        CommMsgBody nested;
        nested.composeUINT32(row.code);
        if (row.kind == 3)
            nested.composeString("not used");
        greeting.composeMsgBody(nested);
    }
    script.setGreeting(row.kind == 0 ? nullptr : &greeting);
    if (row.stateBefore)
        logIn(row.stateBefore);
    auto conn = makeConnection();
    post(*conn, echo("A"), ConnectionCredentials::connectAlways);
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_TRUE(recorded("confirm " + std::to_string(row.confirmed) + " 1"));
    EXPECT_EQ(module->getAuthLevel(), static_cast<int32_t>(row.stateAfter));
    EXPECT_EQ(module->findDialogById(AuthClientConnectionImpl::installValidationDialogId) != nullptr,
              row.code == 1002);
}

INSTANTIATE_TEST_SUITE_P(Rows, AuthClientConnectionGreetingTest,
                         testing::Values(GreetingRow{"NoGreeting", 0, 0, 0, 1, 1},
                                         GreetingRow{"OnlyTheFirstValue", 1, 0, 0, 1, 1},
                                         GreetingRow{"Code1001IsLimited", 2, 1001, 0, 3, 3},
                                         GreetingRow{"Code1004IsLimited", 3, 1004, 0, 3, 3},
                                         GreetingRow{"Code1010IsLimited", 2, 1010, 0, 3, 3},
                                         GreetingRow{"Code1002ValidatesTheInstallation", 2, 1002, 0, 3, 3},
                                         GreetingRow{"Code1005IsRestricted", 2, 1005, 0, 4, 4},
                                         GreetingRow{"Code1003IsLoggedIn", 3, 1003, 0, 1, 1},
                                         GreetingRow{"Code1001OnALoggedInUserKeepsState1", 2, 1001, 1, 3, 1}),
                         [](const testing::TestParamInfo<GreetingRow>& info) { return info.param.name; });

TEST_F(AuthClientConnectionTest, TheInstallationValidationReplacesTheBlockedNoticesAndOpensOnce)
{
    module->reportFunctionalityBlocked(DialogParentReference(), nullptr);
    ASSERT_NE(module->findDialogById(AuthClientConnectionImpl::functionalityBlockedDialogId), nullptr);
    CommMsgBody greeting;
    CommMsgBody nested;
    nested.composeUINT32(1002).composeString("validate");
    greeting.composeUINT32(0).composeMsgBody(nested);
    script.setGreeting(&greeting);
    logIn();
    // Two connections greeted alike: the second brings the open one to the front.
    for (const char* name : {"A", "B"}) {
        auto conn = makeConnection();
        post(*conn, echo(name), ConnectionCredentials::connectIfLoggedIn);
        ASSERT_TRUE(pumpUntilRecorded(std::string("reply ") + name));
    }
    EXPECT_EQ(module->findDialogById(AuthClientConnectionImpl::functionalityBlockedDialogId), nullptr);
    std::vector<Dialog*> open;
    EXPECT_EQ(module->collectDialogsById(AuthClientConnectionImpl::installValidationDialogId, open), 1u);
    EXPECT_EQ(module->getAuthLevel(), 1);
}

TEST_F(AuthClientConnectionTest, ReplaceLeavesTheSessionInFlightAndDropsEveryQueuedSessionOfItsKey)
{
    logIn();
    auto conn = makeConnection();
    post(*conn, echo("F", 7));
    ASSERT_TRUE(pumpUntilRecorded("send F")); // its reply is not handed over yet
    // Only the session in flight is queued: nothing is replaced.
    post(*conn, echo("G", 7), ConnectionCredentials::connectIfLoggedIn, true);
    EXPECT_EQ(conn->sessionCount(), 2u);
    post(*conn, echo("A", 9));
    post(*conn, echo("B", 9));
    post(*conn, echo("C", 0));
    post(*conn, echo("D", 9));
    post(*conn, echo("R", 9), ConnectionCredentials::connectIfLoggedIn, true);
    EXPECT_TRUE(recorded("destroyed A"));
    EXPECT_TRUE(recorded("destroyed B"));
    EXPECT_TRUE(recorded("destroyed D"));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"login", "echo F", "echo G", "echo C", "echo R"}));
}

// Each row: the close code the server answers the first send with, whether waitForReconnect keeps
// it, and what becomes of the queue.
struct CloseRow
{
    const char* name;
    uint16_t code;
    bool waitCodes;
    bool kept;
};
void PrintTo(const CloseRow& row, std::ostream* os)
{
    *os << row.name;
}

class AuthClientConnectionCloseTest : public AuthClientConnectionTest, public testing::WithParamInterface<CloseRow>
{
};

TEST_P(AuthClientConnectionCloseTest, TheCloseCodeDecidesWhetherTheQueueWaitsForTheReconnection)
{
    const CloseRow& row = GetParam();
    logIn();
    auto conn = makeConnection();
    conn->waitCodes = row.waitCodes;
    post(*conn, echo("A", 0, row.code, 1));
    post(*conn, echo("B"));
    if (!row.kept) {
        ASSERT_TRUE(pumpUntilRecorded("idle"));
        EXPECT_TRUE(recorded("closed " + std::to_string(row.code) + " 'closed by the test'"));
        EXPECT_TRUE(recorded("destroyed B"));
        EXPECT_FALSE(recorded("reply A"));
        EXPECT_FALSE(conn->isRegistered());
        EXPECT_FALSE(conn->isActive());
        EXPECT_EQ(conn->sessionCount(), 0u);
        return;
    }
    ASSERT_TRUE(pumpUntilReconnectTimer());
    EXPECT_TRUE(conn->isActive());
    EXPECT_EQ(conn->sessionCount(), 2u);
    EXPECT_TRUE(conn->isRegistered());
    EXPECT_FALSE(recorded("idle"));
    fireReconnectTimer();
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(serverEvents(), (std::vector<std::string>{"login", "close " + std::to_string(row.code) + " A", "login",
                                                        "echo A", "echo B"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, AuthClientConnectionCloseTest,
                         testing::Values(CloseRow{"LostLinkKeepsTheQueue", 17, false, true},
                                         CloseRow{"Code3DropsEverything", 3, false, false},
                                         CloseRow{"Code3KeptWhenTheConnectionWaits", 3, true, true},
                                         CloseRow{"Code3855KeptWhenTheConnectionWaits", 3855, true, true},
                                         CloseRow{"Code2IsNeverKept", 2, true, false}),
                         [](const testing::TestParamInfo<CloseRow>& info) { return info.param.name; });

TEST_F(AuthClientConnectionTest, OnlyTheReconnectAllCloseSkipsOnIdle)
{
    auto conn = makeConnection();
    struct Row
    {
        int32_t code;
        const char* message;
        bool idle;
    };
    for (const Row& row : {Row{1, "", false}, Row{1, nullptr, false}, Row{1, "gone", true}, Row{0, nullptr, true}}) {
        record.clear();
        conn->OnClosed(row.code, row.message);
        EXPECT_EQ(recorded("idle"), row.idle) << row.code << " '" << (row.message ? row.message : "null") << "'";
    }
}

TEST_F(AuthClientConnectionTest, AConnectionWithoutAnAddressIsNowhereAndClosed)
{
    logIn();
    AuthTestConnection conn(record, "", &clientGuards);
    post(conn, echo("A"));
    EXPECT_TRUE(log.has("AuthTestConnection::nowhere"));
    EXPECT_EQ(record, (Record{"admit 2", "closed 0 ''", "destroyed A", "idle"}));
}

TEST_F(AuthClientConnectionTest, PostAsyncAndPostConnectingQueueFromTheMainLoop)
{
    logIn();
    auto conn = makeConnection();
    std::unique_ptr<AuthClientConnection::Session> later = echo("later");
    conn->postAsync(later, ConnectionCredentials::connectIfLoggedIn, false);
    EXPECT_FALSE(later);
    EXPECT_EQ(conn->sessionCount(), 0u);
    htmltest::pumpMainLoop();
    EXPECT_EQ(conn->sessionCount(), 1u);
    ASSERT_TRUE(pumpUntilRecorded("reply later"));
    ASSERT_TRUE(pumpUntilRecorded("idle"));

    record.clear();
    std::unique_ptr<AuthClientConnection::Session> connecting = echo("connecting");
    conn->postConnecting(connecting);
    EXPECT_FALSE(conn->isRegistered());
    htmltest::pumpMainLoop();
    EXPECT_TRUE(conn->isRegistered());
    ASSERT_TRUE(pumpUntilRecorded("reply connecting"));
}

TEST_F(AuthClientConnectionTest, PostingAnEmptySessionIsAnAssertion)
{
    auto conn = makeConnection();
    std::unique_ptr<AuthClientConnection::Session> none;
    EXPECT_THROW(conn->post(none, ConnectionCredentials::connectAlways, false), PAssert);
    EXPECT_THROW(conn->postConnecting(none), PAssert);
    EXPECT_THROW(conn->postAsync(none, ConnectionCredentials::connectAlways, false), PAssert);
}

TEST_F(AuthClientConnectionTest, ListenersAreKeptOnceWhileTheyLive)
{
    auto conn = makeConnection();
    auto first = std::make_unique<cocos2d::WeakReferencable>();
    auto second = std::make_unique<cocos2d::WeakReferencable>();
    EXPECT_FALSE(conn->pruneListeners());
    conn->addListener(first.get());
    conn->addListener(first.get());
    conn->addListener(second.get());
    EXPECT_TRUE(conn->pruneListeners());
    first.reset();
    EXPECT_TRUE(conn->pruneListeners());
    second.reset();
    EXPECT_FALSE(conn->pruneListeners());
}

TEST_F(AuthClientConnectionTest, ADestroyedConnectionLeavesThePoolAndItsHoldersSeeItGone)
{
    logIn();
    auto conn = makeConnection();
    conn->keepIdle = true;
    post(*conn, echo("A"));
    ASSERT_TRUE(pumpUntilRecorded("reply A"));
    WeakPtr<AuthClientConnectionImpl> holder(conn.get());
    ASSERT_TRUE(holder.isAlive());
    conn.reset();
    EXPECT_FALSE(holder.isAlive());
    int pos = 0;
    EXPECT_EQ(processor->getConnectionPool().firstConnection(pos), nullptr);
}
}
