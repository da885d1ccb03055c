#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/tests/commappfactorytest.h"

namespace
{
std::string bodyText(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

// A reply's fields after the request id: INT16 result and, when given, the text.
struct CreateReply
{
    int32_t requestId;
    int16_t result;
    std::string text;
};

CreateReply parseCreateReply(const RawConnection::Received& r)
{
    EXPECT_EQ(r.msgId, static_cast<uint32_t>(COMMAPPFACTORY_CREATE_OBJECT_REPLY));
    CreateReply out{};
    CommMsgParser parser(r.body);
    parser.parseINT32(out.requestId).parseINT16(out.result);
    if (!parser.parseEnded()) {
        const char* text;
        parser.parseString(text);
        out.text = text;
    }
    EXPECT_TRUE(parser.parseEnded());
    return out;
}

class CommAppFactoryTest : public AppFactoryFixture
{
protected:
    CreateReply create(RawConnection& conn, uint32_t requestId, const char* type, const char* name,
                       const CommMsgBody& init)
    {
        CommMsgBody body;
        body.composeUINT32(requestId).composeString(type).composeString(name).composeMsgBody(init);
        return parseCreateReply(ask(conn, COMMAPPFACTORY_CREATE_OBJECT, body));
    }
    RawConnection& control()
    {
        RawConnection& conn = openToFactory();
        pumpUntil([&] { return conn.isConnected(); });
        return conn;
    }
};

TEST_F(CommAppFactoryTest, CreatesALocalObjectThatAClientThenReachesByName)
{
    factory.registerLocalType("echoType", "scripted");
    startFactory();
    RawConnection& conn = control();
    const CreateReply reply = create(conn, 0x1234, "echoType", "echo1", ScriptedObject::initBody("e1"));
    EXPECT_EQ(reply.requestId, 0x1234);
    EXPECT_EQ(reply.result, 0);
    events.waitFor("connect e1");

    alias("echo1");
    RawConnection& client = *connections.emplace_back(std::make_unique<RawConnection>(guards));
    opened.push_back(&client);
    pool->connect(client, "echo1", "echo1", "any");
    pumpUntil([&] { return client.isConnected(); });
}

TEST_F(CommAppFactoryTest, RefusalsOfCreateObject)
{
    factory.registerLocalType("echoType", "scripted");
    factory.registerProcessType("noExe", "", "", "");
    startFactory();
    PString err;
    CommMsgBody init = ScriptedObject::initBody("taken");
    EXPECT_EQ(factory.createObject(err, "echoType", "takenName", init), 0);
    events.waitFor("connect taken");

    struct Row
    {
        const char* type;
        const char* name;
        int result;
        const char* text;
    };
    const Row rows[] = {
        {"unknownType", "takenName", 1, "Unknown object type"}, // unknown wins over a taken name
        {"echoType", "takenName", 3, "Object name already exists"},
        {"echoType", "../escape", 4, "Invalid object name"},
        {"echoType", "dir\\escape", 4, "Invalid object name"},
        {"noExe", "fresh", 2, "Process executable not set"},
    };
    for (const Row& row : rows) {
        PString text("stale");
        EXPECT_EQ(factory.createObject(text, row.type, row.name, init), row.result) << row.type << " " << row.name;
        EXPECT_STREQ(text.c_str(), row.text) << row.type << " " << row.name;
    }
}

TEST_F(CommAppFactoryTest, RegisteringATypeTwiceKeepsTheFirst)
{
    factory.registerLocalType("twice", "scripted");
    factory.registerProcessType("twice", "", "", "");
    startFactory();
    PString err;
    CommMsgBody init = ScriptedObject::initBody("first");
    EXPECT_EQ(factory.createObject(err, "twice", "twiceObj", init), 0);
    events.waitFor("connect first");
}

TEST_F(CommAppFactoryTest, ALocalTypeWithAPoolExecutableIsCreatedInProcess)
{
    factory.registerLocalType("both", "scripted");
    factory.registerPoolType("both", "never-started", "", "");
    startFactory();
    PString err;
    CommMsgBody init = ScriptedObject::initBody("inproc");
    EXPECT_EQ(factory.createObject(err, "both", "bothObj", init), 0);
    events.waitFor("connect inproc");
    EXPECT_EQ(factory.subFactoryCount(), 0);
}

struct ControlRow
{
    const char* name;
    uint32_t msgId;
    std::vector<std::string> args; // STRING fields after the request id; "#<n>" a UINT32
    uint32_t replyId;
    std::string rest;              // the reply after the request id, as bytes
};

std::string replyBytes(const std::function<void(CommMsgBody&)>& compose)
{
    CommMsgBody body;
    compose(body);
    return bodyText(body);
}

class CommAppFactoryControlTest : public CommAppFactoryTest, public ::testing::WithParamInterface<ControlRow>
{
};

TEST_P(CommAppFactoryControlTest, EveryRequestGetsItsReplyWithTheRequestIdEchoed)
{
    const ControlRow& row = GetParam();
    factory.registerLocalType("echoType", "scripted");
    factory.setIniFile("/nonexistent/rules.ini");
    startFactory();
    PString err;
    CommMsgBody init = ScriptedObject::initBody("local");
    ASSERT_EQ(factory.createObject(err, "echoType", "localObj", init), 0);
    events.waitFor("connect local");

    RawConnection& conn = control();
    CommMsgBody body;
    body.composeUINT32(0xABCD0001);
    for (const std::string& arg : row.args) {
        if (arg[0] == '#')
            body.composeUINT32(static_cast<uint32_t>(std::stoul(arg.substr(1))));
        else
            body.composeString(arg.c_str());
    }
    const RawConnection::Received reply = ask(conn, row.msgId, body);
    EXPECT_EQ(reply.msgId, row.replyId);
    CommMsgParser parser(reply.body);
    int32_t requestId;
    parser.parseINT32(requestId);
    EXPECT_EQ(static_cast<uint32_t>(requestId), 0xABCD0001u);
    const std::string all = bodyText(reply.body);
    if (row.msgId == COMMAPPFACTORY_CONNECTIONS)
        EXPECT_GE(all.size(), 8u); // the routing table's summary follows
    else
        EXPECT_EQ(all.substr(4), row.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommAppFactoryControlTest,
    ::testing::Values(
        ControlRow{"Dump", COMMAPPFACTORY_DUMP, {}, COMMAPPFACTORY_DUMP_REPLY, ""},
        ControlRow{"DumpRequest", COMMAPPFACTORY_DUMP_REQUEST, {"#99"}, COMMAPPFACTORY_DUMP_REQUEST_REPLY, ""},
        ControlRow{"SetExecutableUnknown", COMMAPPFACTORY_SET_EXECUTABLE, {"nope", "x"},
                   COMMAPPFACTORY_SET_EXECUTABLE_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeUINT16(1).composeString("Unknown object type"); })},
        ControlRow{"SetExecutableKnown", COMMAPPFACTORY_SET_EXECUTABLE, {"echoType", "x"},
                   COMMAPPFACTORY_SET_EXECUTABLE_REPLY, replyBytes([](CommMsgBody& b) { b.composeUINT16(0); })},
        ControlRow{"LogFileOfAnInProcessObject", COMMAPPFACTORY_GET_LOG_FILE, {"localObj"},
                   COMMAPPFACTORY_GET_LOG_FILE_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeINT16(-1).composeString("Object not found"); })},
        ControlRow{"ReopenUndatedLog", COMMAPPFACTORY_REOPEN_LOG, {}, COMMAPPFACTORY_REOPEN_LOG_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeUINT16(1); })},
        ControlRow{"ObjectsOfUnknownPid", COMMAPPFACTORY_GET_OBJECTS, {"#12345"}, COMMAPPFACTORY_GET_OBJECTS_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeUINT16(1).composeString("PID not found"); })},
        ControlRow{"LogFolderUnknown", COMMAPPFACTORY_SET_LOG_FOLDER, {"nope", "/tmp"},
                   COMMAPPFACTORY_SET_LOG_FOLDER_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeUINT16(1).composeString("Unknown object type"); })},
        ControlRow{"LogFolderKnown", COMMAPPFACTORY_SET_LOG_FOLDER, {"echoType", ""},
                   COMMAPPFACTORY_SET_LOG_FOLDER_REPLY, replyBytes([](CommMsgBody& b) { b.composeUINT16(0); })},
        ControlRow{"SignalUnknownPid", COMMAPPFACTORY_SIGNAL_SUBFACTORY, {"#12345"},
                   COMMAPPFACTORY_SIGNAL_SUBFACTORY_REPLY,
                   replyBytes([](CommMsgBody& b) { b.composeUINT16(1).composeString("PID not found"); })},
        ControlRow{"Connections", COMMAPPFACTORY_CONNECTIONS, {}, COMMAPPFACTORY_CONNECTIONS_REPLY, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(CommAppFactoryTest, AnUnreadableRulesFileAnswersTwoAndKeepsTheFailureCounts)
{
    factory.setIniFile("/nonexistent/rules.ini");
    startFactory();
    RawConnection& conn = control();
    CommMsgBody body;
    body.composeUINT32(77);
    const RawConnection::Received reply = ask(conn, COMMAPPFACTORY_DYNAMIC_INIT, body);
    EXPECT_EQ(reply.msgId, static_cast<uint32_t>(COMMAPPFACTORY_DYNAMIC_INIT_REPLY));
    CommMsgParser parser(reply.body);
    int32_t requestId;
    int16_t result;
    const char* text;
    parser.parseINT32(requestId).parseINT16(result).parseString(text);
    EXPECT_EQ(requestId, 77);
    EXPECT_EQ(result, 2);
    EXPECT_NE(std::string(text).find("rules.ini"), std::string::npos) << text;
    EXPECT_TRUE(log.has(std::string("COMMAPPFACTORY_DYNAMIC_INIT caught: ") + text));
}

TEST_F(CommAppFactoryTest, KeepAlivesAndUnknownRequestsGetNoReply)
{
    startFactory();
    RawConnection& conn = control();
    CommMsgBody keep;
    keep.composeString("nobody");
    conn.post(COMMAPPFACTORY_KEEP_ALIVE, keep);
    CommMsgBody unknown;
    unknown.composeUINT32(5);
    conn.post(4999, unknown);
    // A request after both: its reply is the first thing to come back.
    CommMsgBody dump;
    dump.composeUINT32(6);
    const RawConnection::Received reply = ask(conn, COMMAPPFACTORY_DUMP, dump);
    EXPECT_EQ(reply.msgId, static_cast<uint32_t>(COMMAPPFACTORY_DUMP_REPLY));
    EXPECT_TRUE(log.has("AppFactory::processMessage: unknown msgId=4999(1387)"));
}

TEST_F(CommAppFactoryTest, ConnectionsOverALinkThatIsNotPrivateAreRefused)
{
    startFactory();
    _CommPhysicalConnection* remote = table.createIncomingPhysConn("wyxtcp0://10.1.2.3:5000", &link);
    table.physicalConnConnected(remote, 0, 0, 2, 0);
    RoutedInterface remoteInter(table, remote);
    CommClientConnectionPool remotePool(remoteInter);
    CommMsgBody up;
    _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0, up);
    remotePool.processMessage(connect);
    for (const char* type : {"", "subfactory"}) {
        RawConnection conn(guards);
        remotePool.connect(conn, factoryName, factoryName, type);
        for (int i = 0; i < 50 && conn.closes.empty() && !HasFailure(); ++i) {
            _CommMsg msg = link.take();
            remotePool.processMessage(msg);
        }
        EXPECT_EQ(conn.closes, (std::vector<std::string>{"6 No acceptable guard"})) << "type '" << type << "'";
        remotePool.disconnect(conn);
    }
}

TEST_F(CommAppFactoryTest, AnInitBodyNamingAnotherFactoryIsRefused)
{
    TestAppFactory other(table, &manager, events);
    CommMsgBody init;
    other.composeInitBody(init);
    ASSERT_TRUE(manager.createObject("CommAppFactory", factoryName, &init));
    events.waitFor("released 0");
    EXPECT_TRUE(log.contains("_CommFactoryServerObject: init body names another factory"));
    EXPECT_FALSE(table.isServerObjectRegistered(factoryName));
}
} // namespace
