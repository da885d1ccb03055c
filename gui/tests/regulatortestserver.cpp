#include "gui/tests/regulatortestserver.h"

#include <string>

#include "plib/commsrvtime.h"
#include "rovazuz2a/commmsgtypes.h"

namespace
{
// A status block with every field of the reply, the flag words 0 and an account of its own.
void composeStatusBlock(CommMsgBody& block)
{
    block.composeUINT32(0).composeUINT32(0).composeINT64(0).composeUINT32(0).composeINT64(0);
    block.composeSrvTime(CommSrvTime()).composeSrvTime(CommSrvTime()).composeINT64(0);
    block.composeString("").composeINT32(0).composeString("DE").composeINT32(0).composeUINT32(0);
    block.composeString("gatetester").composeUINT64(0).composeUINT64(0).composeUINT32(0);
    block.composeString("gate@example.test").composeString("").composeString("").composeString("M");
    block.composeSrvDate(CommSrvDate()).composeString("Main St 1").composeString("").composeString("Town");
    block.composeString("").composeString("10115").composeUINT32(0).composeString("Gate").composeString("Tester");
    block.composeString("").composeINT64(0);
}
}

class RegulatorTestServerObject::Connection : public CommServerConnection
{
public:
    explicit Connection(RegulatorTestServerObject& object_) : object(object_) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override
    {
        CommMsgParser parser(body);
        switch (msgId) {
        case 7100:
            status(parser);
            break;
        case 7206: {
            bool show;
            parser.parseBOOL(show);
            object.record.add(std::string("casino ") + (show ? "1" : "0"));
            CommMsgBody reply;
            reply.composeINT16(show ? 0 : 12);
            if (!show)
                reply.composeString(regulatorTestErrorText);
            post(7207, reply);
            break;
        }
        case 389: {
            // The leader-board switch: user id, one item (bit, nested BOOL), W1, W2.
            const char* userId;
            int32_t count = 0, bit = 0;
            CommMsgBody item;
            parser.parseString(userId).parseINT32(count).parseINT32(bit).parseMsgBody(item);
            CommMsgParser itemParser(item);
            bool show;
            itemParser.parseBOOL(show);
            object.record.add("userinfo " + std::to_string(count) + " " + std::to_string(bit) + " " +
                              (show ? "1" : "0"));
            CommMsgBody reply;
            reply.composeINT16(object.script.userInfoCode);
            if (object.script.userInfoCode)
                reply.composeString(regulatorTestErrorText);
            post(390, reply);
            break;
        }
        case gateTestAsk: {
            const char* name;
            parser.parseString(name);
            object.record.add(std::string("ask ") + name);
            CommMsgBody reply;
            reply.composeINT16(0).composeString(name);
            post(gateTestReply, reply);
            break;
        }
        default:
            object.record.add("unknown " + std::to_string(msgId));
        }
    }

private:
    void status(CommMsgParser& parser)
    {
        const char* tag;
        parser.parseString(tag);
        object.record.add(std::string("status ") + tag);
        if (object.script.closeOnStatus) {
            object.closes.push_back({thisId(), object.script.closeCode});
            return;
        }
        CommMsgBody reply;
        const int16_t code = object.script.statusCode;
        reply.composeINT16(code);
        if (code != 0) {
            reply.composeString(regulatorTestErrorText);
        }
        else {
            CommMsgBody block;
            composeStatusBlock(block);
            reply.composeMsgBody(block).composeUINT32(0);
        }
        post(7101, reply);
    }

    RegulatorTestServerObject& object;
};

std::unique_ptr<CommServerConnection> RegulatorTestServerObject::ConnectionFactory::createConnection()
{
    return std::make_unique<Connection>(object);
}

RegulatorTestServerObject::RegulatorTestServerObject(_CommInterface& inter_, LocalEvents& record_,
                                                     RegulatorTestScript& script_)
    : CommServerObject(inter_), record(record_), script(script_), pool(inter_)
{
}

void RegulatorTestServerObject::init(CommMsgBody&)
{
    pool.registerFactory("CLI.regulator_client", factory);
    pool.registerFactory(gateTestConnectionType, factory);
}

void RegulatorTestServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    // A connection is closed only once the message that asked for it has been handled.
    for (const Close& close : closes)
        if (CommServerConnection* conn = pool.getConnection(close.connId))
            pool.disconnect(conn, close.code, "closed by the test regulator");
    closes.clear();
    if (physicalConnect)
        record.add("serving");
}
