#include <cstring>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commappfactory.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmonitorlogger.h"
#include "rovazuz2a/commrtable.h"

namespace
{
// The refusal of a connection over a link that is not private to the user.
constexpr uint16_t notPrivateCode = 6;
constexpr const char* notPrivateText = "No acceptable guard";

// In-process links add no hop to a connect request; unix sockets add theirs, and their peers are
// checked to be this user when accepted. Every other link (TCP, shared memory) may come from
// someone else.
bool cameOverPrivateLink(const CommServerConnection& conn)
{
    for (int i = 0; i < conn.incomingViaSize(); ++i) {
        if (!commUnixScheme.isMyAddress(conn.incomingVia(i)))
            return false;
    }
    return true;
}

// Grants a connection that came over a private link and refuses any other.
void authorizePrivate(CommServerConnection& conn)
{
    CommServerGuard* guard = conn.getGuard();
    PASSERT(guard);
    if (cameOverPrivateLink(conn)) {
        guard->gotUserAuth(0, nullptr, nullptr);
        return;
    }
    PLog("CommFactoryServerBase: connection of type '%s' over '%s' refused: not a private link", conn.getConnType(),
         conn.incomingVia(conn.incomingViaSize() - 1));
    guard->gotUserAuth(notPrivateCode, notPrivateText, nullptr);
}

void readStrings(CommMsgParser& parser, std::vector<PString>& out)
{
    for (;;) {
        const char* text;
        parser.parseString(text);
        if (!*text)
            return;
        out.emplace_back(text);
    }
}

void appendStatistic(CommMsgBody& record, CommMonitorLoggerObject& monitor, const PString& prefix, const char* name,
                     const char* value)
{
    PString key(prefix.c_str());
    key.append(name);
    monitor.addRecordItem(record, key.c_str(), value);
}
}

// Connections

void _CommFactoryServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    owner.processControlMessage(*this, msgId, body);
}

void _CommFactoryServerConnection::getUserAuth(const char*, const char*, const CommMsgBody&, CommMsgBody&)
{
    authorizePrivate(*this);
}

_CommFactorySubFactoryServerConnection::~_CommFactorySubFactoryServerConnection()
{
    if (CommFactoryServerBase* factory = owner.getFactory()) {
        try {
            factory->processSubFactoryDisconnected(*this);
        } catch (const PError& e) {
            PLog("_CommFactorySubFactoryServerConnection: %s", e.message());
        }
    }
}

void _CommFactorySubFactoryServerConnection::getUserAuth(const char*, const char*, const CommMsgBody&, CommMsgBody&)
{
    authorizePrivate(*this);
}

void _CommFactorySubFactoryServerConnection::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    CommFactoryServerBase* factory = owner.getFactory();
    PASSERT(factory);
    CommMsgParser parser(body);
    switch (msgId) {
    case COMMAPPSUBFACTORY_CONNECTED: {
        const char* name;
        parser.parseString(name);
        std::vector<PString> objects;
        readStrings(parser, objects);
        factory->processConnectedSubFactory(*this, name, objects);
        break;
    }
    case COMMAPPSUBFACTORY_OBJECT_DEAD: {
        const char* name;
        const char* object;
        parser.parseString(name).parseString(object);
        factory->processSubFactoryObjectDead(*this, name, object);
        break;
    }
    case COMMAPPSUBFACTORY_CREATE_REPLY: {
        uint32_t requestId;
        int16_t errorCode;
        parser.parseUINT32(requestId).parseINT16(errorCode);
        factory->processSubFactoryCreateReply(*this, requestId, errorCode);
        break;
    }
    case COMMAPPSUBFACTORY_FAILURES:
        owner.processFailures(*this, body);
        break;
    default:
        break;
    }
}

void _CommFactorySubFactoryServerConnection::closedOrDisconnected(int errCode, const char*)
{
    if (errCode != 17) {
        PLog("closedOrDisconnected - errCode=%d, do nothing", errCode);
        return;
    }
    if (CommFactoryServerBase* factory = owner.getFactory())
        factory->processSubFactoryDisconnected(*this);
}

_CommFactoryServerConnFactory::_CommFactoryServerConnFactory(_CommFactoryServerObject& owner_)
    : CommServerConnectionFactory(CommServerNullGuardFactory::instance()), owner(owner_)
{
}

std::unique_ptr<CommServerConnection> _CommFactoryServerConnFactory::createConnection()
{
    return std::make_unique<_CommFactoryServerConnection>(owner);
}

_CommFactoryServerSubFactoryConnFactory::_CommFactoryServerSubFactoryConnFactory(_CommFactoryServerObject& owner_)
    : CommServerConnectionFactory(CommServerNullGuardFactory::instance()), owner(owner_)
{
}

std::unique_ptr<CommServerConnection> _CommFactoryServerSubFactoryConnFactory::createConnection()
{
    return std::make_unique<_CommFactorySubFactoryServerConnection>(owner);
}

// _CommFactoryServerObject

_CommFactoryServerObject::_CommFactoryServerObject(_CommInterface& inter_, CommFactoryServerBase& creator_)
    : CommServerObject(inter_), creator(creator_), mainFactory(*this), subFactoryFactory(*this), serverPool(inter_),
      clientPool(inter_), parentConn(CommClientNullGuardFactory::instance())
{
    serverPool.registerFactory("", mainFactory);
    serverPool.registerFactory(CommFactoryServerBase::subFactoryConnType, subFactoryFactory);
}

_CommFactoryServerObject::~_CommFactoryServerObject()
{
    monitor.reset();
    if (parentConn.isRegistered())
        clientPool.disconnect(parentConn);
}

void _CommFactoryServerObject::init(CommMsgBody& initMsg)
{
    PASSERT(!factory);
    const uint8_t* p;
    CommMsgParser(initMsg)._parseFixedBlock(p, sizeof(CommFactoryServerBase*));
    const CommFactoryServerBase* self = &creator;
    if (memcmp(p, &self, sizeof self) != 0)
        throw PInternalError("_CommFactoryServerObject: init body names another factory");
    factory = &creator;
    if (!factory->getParentAddress().isEmpty() && !factory->getParentObject().isEmpty())
        clientPool.connect(parentConn, factory->getParentAddress().c_str(), factory->getParentObject().c_str(), "");
    CommMsgBody empty;
    postTimerMessage(keepAliveTimer, empty, keepAlivePeriodMs);
    if (!factory->getMonitorAddress().isEmpty()) {
        // A monitor that cannot start (no credentials configured) must not take the factory with it.
        try {
            monitor = std::make_unique<CommMonitorLoggerObject>();
            monitor->init(clientPool, factory->getMonitorAddress().c_str(), factory->getMonitorObject().c_str(),
                          false);
            CommMsgBody none;
            postTimerMessage(statisticsTimer, none, statisticsPeriodMs);
        } catch (const PError& e) {
            PLog("_CommFactoryServerObject: monitor not started: %s", e.message());
            monitor.reset();
        }
    }
}

void _CommFactoryServerObject::processTimerMessage(uint32_t, uint32_t msgId, CommMsgBody&)
{
    if (msgId == keepAliveTimer) {
        _onKeepAliveTimer();
        return;
    }
    if (msgId == statisticsTimer && monitor) {
        _sendStatistics();
        CommMsgBody empty;
        postTimerMessage(statisticsTimer, empty, statisticsPeriodMs);
    }
}

void _CommFactoryServerObject::_onKeepAliveTimer()
{
    // The chain of keep-alives and watchdog runs must never end: whatever a run throws is logged.
    try {
        if (parentConn.isRegistered()) {
            CommMsgBody body;
            body.composeString(factory->getDispatcherName().c_str());
            parentConn.post(COMMAPPFACTORY_KEEP_ALIVE, body);
        }
        factory->timer();
    } catch (const PError& e) {
        PLog("_CommFactoryServerObject: keep-alive timer: %s", e.message());
    }
    CommMsgBody empty;
    postTimerMessage(keepAliveTimer, empty, keepAlivePeriodMs);
}

void _CommFactoryServerObject::_sendStatistics()
{
    CommMsgBody stats;
    factory->getRoutingTable().composeStatistics(stats);
    const PString& prefix = factory->getStatisticsPrefix();
    CommMsgBody record;
    if (factory->getReportFailureCounters()) {
        const struct
        {
            const char* name;
            int32_t value;
        } counts[] = {{"Number of SEH", seh}, {"Total number of Asserts", asserts},
                      {"Total number of Memory Failurs", memoryFailures}};
        for (const auto& c : counts) {
            PString value;
            value.appendInt(c.value);
            appendStatistic(record, *monitor, prefix, c.name, value.c_str());
        }
    }
    CommMsgParser parser(stats);
    while (!parser.parseEnded()) {
        uint8_t kind;
        const char* name;
        parser.parseBYTE(kind).parseString(name);
        if (kind == 4) {
            int32_t value;
            parser.parseINT32(value);
            PString text;
            text.appendInt(value);
            appendStatistic(record, *monitor, prefix, name, text.c_str());
        } else if (kind == 1) {
            bool value;
            parser.parseBOOL(value);
            appendStatistic(record, *monitor, prefix, name, value ? "-1#" : "100A#");
        } else {
            break; // a value of a kind that is not reported: its size is unknown
        }
    }
    if (record._size() != 0)
        monitor->sendRecord(record);
}

void _CommFactoryServerObject::processMessage(_CommMsg& msg)
{
    if (!serverPool._processMessage(msg))
        clientPool.processMessage(msg);
}

void _CommFactoryServerObject::shutdown()
{
    if (!factory)
        return;
    factory->killAll();
    factory->waitAll();
}

void _CommFactoryServerObject::processFailures(CommServerConnection& conn, const CommMsgBody& body)
{
    CommMsgParser parser(body);
    int32_t values[3] = {0, 0, 0};
    parser.parseINT32(values[0]);
    for (int i = 1; i < 3 && !parser.parseEnded(); ++i)
        parser.parseINT32(values[i]);
    seh += values[0];
    asserts += values[1];
    memoryFailures += values[2];
    if (values[0] == 0 && values[1] == 0 && values[2] == 0)
        return;
    const char* logFile =
        factory ? factory->logFileOfConnection(static_cast<_CommFactorySubFactoryServerConnection&>(conn)) : nullptr;
    PLog("SEH/ASSERT/MEMORY FAILURE appeared in object: SEH=%d, ASSERT=%d, Memory failure=%d, log file: '%s'",
         values[0], values[1], values[2], logFile ? logFile : "Unknown");
}

void _CommFactoryServerObject::processControlMessage(CommServerConnection& conn, uint32_t msgId,
                                                     const CommMsgBody& body)
{
    PASSERT(factory);
    CommMsgParser parser(body);
    CommMsgBody reply;
    uint32_t requestId = 0;
    uint32_t replyId = 0;
    if (msgId != COMMAPPFACTORY_KEEP_ALIVE) {
        parser.parseUINT32(requestId);
        reply.composeINT32(static_cast<int32_t>(requestId));
    }
    switch (msgId) {
    case COMMAPPFACTORY_CREATE_OBJECT: {
        const char* type;
        const char* name;
        CommMsgBody init;
        parser.parseString(type).parseString(name).parseMsgBody(init);
        PString errText;
        const int32_t result = factory->createObject(errText, type, name, init);
        reply.composeINT16(static_cast<int16_t>(result));
        if (result != 0)
            reply.composeString(errText.c_str());
        replyId = COMMAPPFACTORY_CREATE_OBJECT_REPLY;
        break;
    }
    case COMMAPPFACTORY_KEEP_ALIVE: {
        const char* name;
        parser.parseString(name);
        factory->keepAlive(name);
        return;
    }
    case COMMAPPFACTORY_DUMP:
        factory->getRoutingTable().dump();
        replyId = COMMAPPFACTORY_DUMP_REPLY;
        break;
    case COMMAPPFACTORY_DYNAMIC_INIT:
        try {
            PIniFile ini;
            ini.load(factory->getIniFile().c_str());
            factory->getRoutingTable().dynamicInit(ini);
            seh = asserts = memoryFailures = 0;
            reply.composeINT16(0);
        } catch (const PError& e) {
            PLog("COMMAPPFACTORY_DYNAMIC_INIT caught: %s", e.message());
            reply.composeINT16(2).composeString(e.message());
        }
        replyId = COMMAPPFACTORY_DYNAMIC_INIT_REPLY;
        break;
    case COMMAPPFACTORY_DUMP_REQUEST:
        factory->getRoutingTable().dumpRequest(parser);
        replyId = COMMAPPFACTORY_DUMP_REQUEST_REPLY;
        break;
    case COMMAPPFACTORY_SET_EXECUTABLE:
    case COMMAPPFACTORY_SET_LOG_FOLDER: {
        const char* type;
        const char* value;
        parser.parseString(type).parseString(value);
        const bool found = msgId == COMMAPPFACTORY_SET_EXECUTABLE ? factory->setTypeExecutable(type, value)
                                                                 : factory->setTypeLogFolder(type, value);
        if (found)
            reply.composeUINT16(0);
        else
            reply.composeUINT16(1).composeString("Unknown object type");
        replyId = msgId + 1;
        break;
    }
    case COMMAPPFACTORY_GET_LOG_FILE: {
        const char* name;
        parser.parseString(name);
        if (const char* logFile = factory->getObjectLogFile(name))
            reply.composeINT16(0).composeString(logFile);
        else
            reply.composeINT16(-1).composeString("Object not found");
        replyId = COMMAPPFACTORY_GET_LOG_FILE_REPLY;
        break;
    }
    case COMMAPPFACTORY_REOPEN_LOG:
        reply.composeUINT16(PLogNewFile() ? 0 : 1);
        replyId = COMMAPPFACTORY_REOPEN_LOG_REPLY;
        break;
    case COMMAPPFACTORY_GET_OBJECTS: {
        uint32_t pid;
        parser.parseUINT32(pid);
        std::vector<PString> names;
        if (factory->listObjectsOfProcess(pid, names)) {
            reply.composeUINT16(0).composeINT32(static_cast<int32_t>(names.size()));
            for (const PString& name : names)
                reply.composeString(name.c_str());
        } else {
            reply.composeUINT16(1).composeString("PID not found");
        }
        replyId = COMMAPPFACTORY_GET_OBJECTS_REPLY;
        break;
    }
    case COMMAPPFACTORY_SIGNAL_SUBFACTORY: {
        uint32_t pid;
        parser.parseUINT32(pid);
        switch (factory->signalSubFactory(pid)) {
        case 0:
            reply.composeUINT16(0);
            break;
        case 1:
            reply.composeUINT16(1).composeString("Connection to object not estableshed");
            break;
        default:
            reply.composeUINT16(1).composeString("PID not found");
        }
        replyId = COMMAPPFACTORY_SIGNAL_SUBFACTORY_REPLY;
        break;
    }
    case COMMAPPFACTORY_CONNECTIONS:
        factory->getRoutingTable().composePhysConnStates(reply);
        replyId = COMMAPPFACTORY_CONNECTIONS_REPLY;
        break;
    default:
        PLog("AppFactory::processMessage: unknown msgId=%d(%x)", msgId, msgId);
        return;
    }
    conn.post(replyId, reply);
}
