#include "gui/tests/sessiontestserver.h"

#include "plib/pblock.h"
#include "rovazuz2a/commmsgtypes.h"

class SessionTestServerObject::Connection : public CommServerConnection
{
public:
    explicit Connection(SessionTestServerObject& object_) : object(object_) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        CommMsgParser parser(body);
        switch (msgId) {
        case MSG_TEST_ASK:
            ask(parser);
            break;
        case MSG_TEST_NOTICE: {
            const char* name;
            parser.parseString(name);
            object.record.add(std::string("notice ") + name);
            break;
        }
        case MSG_TEST_SECRET:
            secret(parser);
            break;
        default:
            object.record.add("unknown " + std::to_string(msgId));
        }
    }

private:
    void ask(CommMsgParser& parser)
    {
        const char* name;
        uint8_t action;
        int16_t code;
        parser.parseString(name).parseBYTE(action).parseINT16(code);
        object.record.add(std::string("ask ") + name);
        if (static_cast<SessionTestAction>(action) == SessionTestAction::closeOnce &&
            object.closedOnce.insert(name).second) {
            object.closes.push_back({thisId(), static_cast<uint16_t>(code)});
            return;
        }
        CommMsgBody reply;
        if (static_cast<SessionTestAction>(action) == SessionTestAction::errorReply)
            reply.composeINT16(code).composeString(sessionTestErrorText);
        else
            reply.composeINT16(0);
        reply.composeString(name);
        post(MSG_TEST_ASK_REPLY, reply);
    }

    // Reads both protected fields and sends them back protected again.
    void secret(CommMsgParser& parser)
    {
        CommMsgBody text;
        CommMsgBody bytes;
        for (CommMsgBody* field : {&text, &bytes}) {
            const uint8_t* p;
            size_t n;
            parser._parseVarBlock(p, n);
            getGuard()->decryptBlock(p, n, *field);
        }
        const char* clear;
        CommMsgParser(text).parseString(clear);
        object.record.add(std::string("secret ") + clear + " " + std::to_string(bytes._size()));
        CommMsgBody reply;
        reply.composeINT16(0);
        for (const CommMsgBody* field : {&text, &bytes}) {
            PBlock protectedField;
            getGuard()->encryptBlock(*field, protectedField);
            reply.composePBlock(protectedField);
        }
        post(MSG_TEST_SECRET_REPLY, reply);
    }

    SessionTestServerObject& object;
};

std::unique_ptr<CommServerConnection> SessionTestServerObject::ConnectionFactory::createConnection()
{
    return std::make_unique<Connection>(object);
}

SessionTestServerObject::SessionTestServerObject(_CommInterface& inter_, LocalEvents& record_)
    : CommServerObject(inter_), record(record_), pool(inter_)
{
}

void SessionTestServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, factory);
}

void SessionTestServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    // A connection is closed only once the message that asked for it has been handled.
    for (const Close& close : closes)
        if (CommServerConnection* conn = pool.getConnection(close.connId))
            pool.disconnect(conn, close.code, "closed by the test server");
    closes.clear();
    if (physicalConnect)
        record.add("serving");
}
