#include "gui/cliconn.h"

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/sessionlog.h"
#include "gui/tests/localserverfixture.h"
#include "gui/tests/sessiontestserver.h"
#include "rovazuz2a/commguardnull.h"

namespace
{
using Record = std::vector<std::string>;

constexpr const char* serverName = "sessions";
constexpr const char* connectionName = "SessionTestConnection";

// Keys by the first letter of a session's name: K 7, N 9, anything else none.
uintptr_t keyOf(const std::string& name)
{
    return name[0] == 'K' ? 7 : name[0] == 'N' ? 9 : 0;
}

// Asks the server for an answer (or a close, or an error reply) under its name.
class AskSession : public ClientConnection::Session
{
public:
    AskSession(Record& record_, std::string name_, SessionTestAction action_ = SessionTestAction::answer,
               int16_t code_ = 0)
        : record(record_), name(std::move(name_)), action(action_), code(code_)
    {
    }
    ~AskSession() override { record.push_back("destroyed " + name); }

    uintptr_t key() const override { return keyOf(name); }
    bool send(ClientConnection& connection) override
    {
        CommMsgBody body;
        body.composeString(name.c_str()).composeBYTE(static_cast<uint8_t>(action)).composeINT16(code);
        connection.postSessionMessage(*this, MSG_TEST_ASK, body);
        log.sent(MSG_TEST_ASK);
        record.push_back("send " + name);
        if (throwsLeft > 0) {
            --throwsLeft;
            throw PInternalError("send failed");
        }
        return true;
    }
    bool processMessage(ClientConnection&, uint32_t msgId, const CommMsgBody& body) override
    {
        log.processReply(MSG_TEST_ASK_REPLY, msgId, body, [this](const ErrorReply& reply, CommMsgParser& parser) {
            const char* answered;
            parser.parseString(answered);
            record.push_back((reply.failed() ? "error " + std::to_string(reply.code) + " " : "reply ") + answered);
        });
        return false;
    }

    int throwsLeft = 0;

private:
    const SessionLog log{"AskSession"};
    Record& record;
    std::string name;
    SessionTestAction action;
    int16_t code;
};

// A request that awaits no reply.
class NoticeSession : public ClientConnection::Session
{
public:
    NoticeSession(Record& record_, std::string name_) : record(record_), name(std::move(name_)) {}
    ~NoticeSession() override { record.push_back("destroyed " + name); }

    bool send(ClientConnection& connection) override
    {
        CommMsgBody body;
        body.composeString(name.c_str());
        connection.postSessionMessage(*this, MSG_TEST_NOTICE, body);
        record.push_back("send " + name);
        return false;
    }

private:
    Record& record;
    std::string name;
};

// Sends a text and bytes protected by the connection's guard and reads them back from the reply.
class SecretSession : public ClientConnection::Session
{
public:
    SecretSession(Record& record_, const char* text_, std::vector<uint8_t> bytes_)
        : record(record_), text(text_), bytes(std::move(bytes_))
    {
    }

    bool send(ClientConnection& connection) override
    {
        CommMsgBody body;
        PBlock block;
        memcpy(block.alloc(bytes.size()), bytes.data(), bytes.size());
        connection.composeEncryptedString(body, text);
        connection.composeEncryptedBlock(body, block);
        connection.postSessionMessage(*this, MSG_TEST_SECRET, body);
        return true;
    }
    bool processMessage(ClientConnection& connection, uint32_t msgId, const CommMsgBody& body) override
    {
        log.processReply(MSG_TEST_SECRET_REPLY, msgId, body, [&](const ErrorReply&, CommMsgParser& parser) {
            PString backText;
            PBlock backBytes;
            connection.parseEncryptedString(parser, backText);
            connection.parseEncryptedBlock(parser, backBytes);
            const bool same = strcmp(backText.c_str(), text) == 0 && backBytes.size() == bytes.size() &&
                              memcmp(backBytes.ptr(), bytes.data(), bytes.size()) == 0;
            record.push_back(same ? "secret back" : "secret changed");
        });
        return false;
    }

private:
    const SessionLog log{"SecretSession"};
    Record& record;
    const char* text;
    std::vector<uint8_t> bytes;
};

class SessionTestConnection : public ClientConnection
{
public:
    SessionTestConnection(CommClientGuardFactory& guards, Record& record_, const char* address_ = serverName)
        : ClientConnection(guards), record(record_), address(address_)
    {
    }

    bool keepErrors = true;
    bool keepIdle = false;

protected:
    const char* name() const override { return connectionName; }
    const char* serverAddress() override { return address; }
    const char* serverObject() override { return serverName; }
    const char* connectionType() override { return SessionTestServerObject::connectionType; }
    bool keepOnError() override { return keepErrors; }
    bool keepWhenIdle() override { return keepIdle; }
    void onIdle() override { record.push_back("idle"); }

private:
    Record& record;
    const char* address;
};

class ClientConnectionTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        startServer(serverName, serverFactory);
    }

    bool pumpUntilRecorded(const std::string& event)
    {
        return pumpUntil([&] { return std::find(record.begin(), record.end(), event) != record.end(); });
    }

    std::unique_ptr<ClientConnection::Session> ask(const std::string& name,
                                                   SessionTestAction action = SessionTestAction::answer,
                                                   int16_t code = 0)
    {
        return std::make_unique<AskSession>(record, name, action, code);
    }
    void post(ClientConnection& conn, std::unique_ptr<ClientConnection::Session> session, bool replace = false)
    {
        conn.post(session, replace);
        EXPECT_FALSE(session);
    }

    SessionTestServerFactory serverFactory{server};
    CommClientNullGuardFactory guards;
    Record record;
};

TEST_F(ClientConnectionTest, ThreeKeylessSessionsGoOneAfterAnotherOnOneConnect)
{
    SessionTestConnection conn(guards, record);
    post(conn, ask("A"));
    post(conn, ask("B"));
    post(conn, ask("C"));
    EXPECT_EQ(conn.sessionCount(), 3u);
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(record, (Record{"send A", "reply A", "destroyed A", "send B", "reply B", "destroyed B", "send C",
                              "reply C", "destroyed C", "idle"}));
    EXPECT_EQ(serverRequests(), (Record{"ask A", "ask B", "ask C"}));
    EXPECT_EQ(log.count(std::string(connectionName) + "::connect\n"), 1u);
    EXPECT_TRUE(log.has(std::string(connectionName) + "::disconnect"));
    EXPECT_TRUE(log.has("<- MSG_101"));
    EXPECT_TRUE(log.has("-> MSG_102"));
    EXPECT_FALSE(conn.isRegistered());
    EXPECT_FALSE(conn.isActive());
}

// Each row posts sessions named by their key (K: 7, N: 9, others none); "+" posts with replace,
// "^9" promotes key 9. The sessions are sent in the order of the queue the posts made.
struct QueueRow
{
    const char* name;
    const char* steps;
    const char* sendOrder;
};
void PrintTo(const QueueRow& row, std::ostream* os)
{
    *os << row.name;
}

class ClientConnectionQueueTest : public ClientConnectionTest, public testing::WithParamInterface<QueueRow>
{
};

TEST_P(ClientConnectionQueueTest, SessionsAreSentInTheOrderOfTheKeyedQueue)
{
    SessionTestConnection conn(guards, record);
    std::istringstream steps(GetParam().steps);
    std::string step;
    size_t posted = 0;
    while (steps >> step) {
        if (step[0] == '^') {
            conn.promote(std::stoul(step.substr(1)));
            continue;
        }
        const bool replace = step[0] == '+';
        post(conn, ask(replace ? step.substr(1) : step), replace);
        ++posted;
    }
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    std::vector<std::string> expected;
    std::istringstream order(GetParam().sendOrder);
    for (std::string name; order >> name;)
        expected.push_back("ask " + name);
    EXPECT_EQ(serverRequests(), expected);
    EXPECT_EQ(std::count_if(record.begin(), record.end(), [](const std::string& e) { return e.starts_with("destroyed"); }),
              static_cast<long>(posted));
}

const QueueRow queueRows[] = {
    {"KeylessSessionsGoAheadOfTheKeyedTail", "F A N1 K1 B", "F A B K1 N1"},
    {"ANewKeyedSessionBringsItsGroupToTheHeadOfTheTail", "F A N1 K1 B N2", "F A B N1 N2 K1"},
    {"ReplaceDestroysTheQueuedGroupOfItsKey", "F A N1 K1 B N2 +K2", "F A B K2 N1 N2"},
    {"TheFrontIsNeverReplaced", "K1 +K2", "K1 K2"},
    {"PromoteMovesAGroupToTheHeadOfTheTail", "F A N1 N2 K1 ^9", "F A N1 N2 K1"},
    {"PromoteOfTheHeadGroupChangesNothing", "F N1 K1 ^7", "F K1 N1"},
    {"PromoteOfAKeyNotQueuedChangesNothing", "F N1 K1 ^5", "F K1 N1"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClientConnectionQueueTest, testing::ValuesIn(queueRows),
                         [](const testing::TestParamInfo<QueueRow>& info) { return std::string(info.param.name); });

TEST_F(ClientConnectionTest, ASessionAwaitingNoReplyIsDestroyedAndTheNextSentInTheSameStep)
{
    SessionTestConnection conn(guards, record);
    post(conn, std::make_unique<NoticeSession>(record, "A"));
    post(conn, ask("B"));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(record, (Record{"send A", "destroyed A", "send B", "reply B", "destroyed B", "idle"}));
    EXPECT_EQ(serverRequests(), (Record{"notice A", "ask B"}));
}

// The server closes the logical connection with a code while the front session waits for its reply.
struct CloseRow
{
    const char* name;
    int16_t code;
    bool keepOnError;
    bool kept;
};
void PrintTo(const CloseRow& row, std::ostream* os)
{
    *os << row.name;
}

class ClientConnectionCloseTest : public ClientConnectionTest, public testing::WithParamInterface<CloseRow>
{
};

TEST_P(ClientConnectionCloseTest, TheCodeDecidesWhetherTheQueueWaitsForTheReconnection)
{
    const CloseRow& row = GetParam();
    SessionTestConnection conn(guards, record);
    conn.keepErrors = row.keepOnError;
    post(conn, ask("X", SessionTestAction::closeOnce, row.code));
    post(conn, ask("Y"));
    if (row.kept) {
        ASSERT_TRUE(pumpUntilReconnectTimer());
        EXPECT_EQ(conn.sessionCount(), 2u);
        EXPECT_TRUE(conn.isActive());
        EXPECT_TRUE(conn.isRegistered());
        fireReconnectTimer();
        ASSERT_TRUE(pumpUntilRecorded("idle"));
        EXPECT_EQ(record, (Record{"send X", "send X", "reply X", "destroyed X", "send Y", "reply Y", "destroyed Y",
                                  "idle"}));
        EXPECT_EQ(serverRequests(), (Record{"ask X", "ask X", "ask Y"}));
    } else {
        ASSERT_TRUE(pumpUntilRecorded("idle"));
        EXPECT_EQ(record, (Record{"send X", "destroyed X", "destroyed Y", "idle"}));
        EXPECT_EQ(serverRequests(), (Record{"ask X"}));
        EXPECT_EQ(inter.timerCount(_COMM_MSGTYPE_CLICONNPOOL_TIMER), 0);
        EXPECT_TRUE(log.has(std::string(connectionName) + "::disconnect"));
        EXPECT_FALSE(conn.isRegistered());
        EXPECT_FALSE(conn.isActive());
    }
}

const CloseRow closeRows[] = {
    {"LostLinkKeepsEvenWithoutKeepOnError", 17, false, true},
    {"RetryableCodeKeepsWithKeepOnError", 3, true, true},
    {"LargeRetryableCodeKeepsWithKeepOnError", 3855, true, true},
    {"RetryableCodeWithoutKeepOnErrorDrops", 3, false, false},
    {"OtherCodeDropsDespiteKeepOnError", 2, true, false},
    {"CodeNextToTheRetryableOnesDrops", 7, true, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, ClientConnectionCloseTest, testing::ValuesIn(closeRows),
                         [](const testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

TEST_F(ClientConnectionTest, AConnectionHeldWhenIdleSendsTheNextPostAtOnceAndLeavesThePoolWhenDestroyed)
{
    auto conn = std::make_unique<SessionTestConnection>(guards, record);
    conn->keepIdle = true;
    post(*conn, ask("A"));
    ASSERT_TRUE(pumpUntilRecorded("destroyed A"));
    EXPECT_TRUE(conn->isRegistered());
    EXPECT_TRUE(conn->isActive());
    EXPECT_EQ(conn->sessionCount(), 0u);
    post(*conn, ask("B"));
    EXPECT_EQ(record.back(), "send B");
    EXPECT_EQ(conn->sessionCount(), 1u);
    ASSERT_TRUE(pumpUntilRecorded("destroyed B"));
    EXPECT_TRUE(conn->isRegistered());
    EXPECT_FALSE(log.has(std::string(connectionName) + "::disconnect"));
    EXPECT_EQ(std::count(record.begin(), record.end(), "idle"), 0);

    conn.reset();
    int pos = 0;
    EXPECT_EQ(processor->getConnectionPool().firstConnection(pos), nullptr);
    EXPECT_EQ(log.count("destroying non-disconnected connection"), 0u);
}

TEST_F(ClientConnectionTest, ASessionThatThrowsInSendStaysAtTheHeadAndIsSentAgainAfterTheNextConnected)
{
    SessionTestConnection conn(guards, record);
    conn.keepIdle = true;
    post(conn, ask("A"));
    ASSERT_TRUE(pumpUntilRecorded("destroyed A"));
    // Its request goes out (and makes the server drop the link) before it throws.
    auto throwing = std::make_unique<AskSession>(record, "T", SessionTestAction::closeOnce, 17);
    throwing->throwsLeft = 1;
    std::unique_ptr<ClientConnection::Session> session = std::move(throwing);
    EXPECT_THROW(conn.post(session, false), PInternalError);
    EXPECT_EQ(conn.sessionCount(), 1u);
    ASSERT_TRUE(pumpUntilReconnectTimer());
    fireReconnectTimer();
    ASSERT_TRUE(pumpUntilRecorded("destroyed T"));
    EXPECT_EQ(std::count(record.begin(), record.end(), "send T"), 2);
    EXPECT_EQ(serverRequests(), (Record{"ask A", "ask T", "ask T"}));
}

TEST_F(ClientConnectionTest, ASessionPostedByAFinishedSessionsDestructorIsSentOnce)
{
    SessionTestConnection conn(guards, record);
    class ChainingSession : public AskSession
    {
    public:
        ChainingSession(Record& record_, ClientConnection& conn_) : AskSession(record_, "A"), record(record_), conn(conn_)
        {
        }
        ~ChainingSession() override
        {
            std::unique_ptr<ClientConnection::Session> next = std::make_unique<AskSession>(record, "B");
            conn.post(next, false);
        }

    private:
        Record& record;
        ClientConnection& conn;
    };
    post(conn, std::make_unique<ChainingSession>(record, conn));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(serverRequests(), (Record{"ask A", "ask B"}));
    EXPECT_EQ(std::count(record.begin(), record.end(), "send B"), 1);
}

TEST_F(ClientConnectionTest, AnEmptyServerAddressDropsThePostedSession)
{
    SessionTestConnection conn(guards, record, "");
    post(conn, ask("A"));
    EXPECT_EQ(record, (Record{"destroyed A", "idle"}));
    EXPECT_TRUE(log.has(std::string(connectionName) + "::nowhere"));
    EXPECT_FALSE(log.has(std::string(connectionName) + "::connect"));
    EXPECT_FALSE(conn.isRegistered());
    EXPECT_FALSE(conn.isActive());
    EXPECT_EQ(conn.sessionCount(), 0u);
}

TEST_F(ClientConnectionTest, AnErrorReplyIsLoggedWithTheServersText)
{
    SessionTestConnection conn(guards, record);
    post(conn, ask("E", SessionTestAction::errorReply, 464));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(record[1], "error 464 E");
    EXPECT_TRUE(log.has("MSG_102 error 464 'test error'"));
}

TEST_F(ClientConnectionTest, ProtectedFieldsCrossTheGrantedGuardAndComeBack)
{
    SessionTestConnection conn(guards, record);
    post(conn, std::make_unique<SecretSession>(record, "pin 0042", std::vector<uint8_t>{0, 1, 0xFE, 0xFF}));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(record, (Record{"secret back", "idle"}));
    EXPECT_EQ(serverRequests(), (Record{"secret pin 0042 4"}));
}

TEST_F(ClientConnectionTest, ProtectedFieldsNeedAGrantedGuard)
{
    SessionTestConnection conn(guards, record);
    CommMsgBody body;
    PBlock block;
    EXPECT_THROW(conn.composeEncryptedString(body, "pin"), PAssert);
    EXPECT_THROW(conn.composeEncryptedBlock(body, block), PAssert);
    CommMsgBody incoming;
    incoming.composeString("x").composePBlock(block);
    CommMsgParser parser(incoming);
    PString text;
    EXPECT_THROW(conn.parseEncryptedString(parser, text), PAssert);
    EXPECT_THROW(conn.parseEncryptedBlock(parser, block), PAssert);
    EXPECT_EQ(body._size(), 0u);
}

TEST_F(ClientConnectionTest, PostingAnEmptySessionIsAnAssertion)
{
    SessionTestConnection conn(guards, record);
    std::unique_ptr<ClientConnection::Session> none;
    EXPECT_THROW(conn.post(none, false), PAssert);
    EXPECT_FALSE(conn.isRegistered());
}

TEST_F(ClientConnectionTest, DestroyingAConnectionDestroysItsQueueAndDropsItsDeferredConnect)
{
    SessionTestConnection conn(guards, record);
    auto other = std::make_unique<SessionTestConnection>(guards, record);
    // Posted while the processor dispatches A's reply: the other connection's connect waits for
    // the end of the message, and the connection goes before it.
    class PostingSession : public AskSession
    {
    public:
        PostingSession(Record& record_, std::unique_ptr<SessionTestConnection>& other_)
            : AskSession(record_, "P"), record(record_), other(other_)
        {
        }
        bool processMessage(ClientConnection& c, uint32_t msgId, const CommMsgBody& body) override
        {
            std::unique_ptr<ClientConnection::Session> queued = std::make_unique<AskSession>(record, "Q");
            other->post(queued, false);
            other.reset();
            return AskSession::processMessage(c, msgId, body);
        }

    private:
        Record& record;
        std::unique_ptr<SessionTestConnection>& other;
    };
    auto posting = std::make_unique<PostingSession>(record, other);
    post(conn, std::move(posting));
    ASSERT_TRUE(pumpUntilRecorded("idle"));
    EXPECT_EQ(other, nullptr);
    EXPECT_NE(std::find(record.begin(), record.end(), "destroyed Q"), record.end());
    EXPECT_EQ(serverRequests(), (Record{"ask P"}));
    EXPECT_FALSE(log.has("catch"));
}
}
