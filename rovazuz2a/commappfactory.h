#ifndef rovazuz2a_commappfactory_h_included
#define rovazuz2a_commappfactory_h_included

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plib/pcriticalsection.h"
#include "plib/plogfile.h"
#include "plib/pprocess.h"
#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"

class CommLocalThreadManager;
class CommMonitorLoggerObject;
class CommRoutingTable;
class CommFactoryServerBase;
class _CommFactoryServerObject;

// The control protocol of the factory (connections of type "") and the sub-factory protocol
// (connections of type "subfactory").
enum : uint32_t
{
    COMMAPPFACTORY_CREATE_OBJECT = 4951,
    COMMAPPFACTORY_CREATE_OBJECT_REPLY = 4952,
    COMMAPPFACTORY_KEEP_ALIVE = 4953,
    COMMAPPFACTORY_DUMP = 4954,
    COMMAPPFACTORY_DUMP_REPLY = 4955,
    COMMAPPFACTORY_DYNAMIC_INIT = 4958,
    COMMAPPFACTORY_DYNAMIC_INIT_REPLY = 4959,
    COMMAPPFACTORY_DUMP_REQUEST = 4960,
    COMMAPPFACTORY_DUMP_REQUEST_REPLY = 4961,
    COMMAPPFACTORY_SET_EXECUTABLE = 4962,
    COMMAPPFACTORY_SET_EXECUTABLE_REPLY = 4963,
    COMMAPPFACTORY_GET_LOG_FILE = 4964,
    COMMAPPFACTORY_GET_LOG_FILE_REPLY = 4965,
    COMMAPPFACTORY_REOPEN_LOG = 4966,
    COMMAPPFACTORY_REOPEN_LOG_REPLY = 4967,
    COMMAPPFACTORY_GET_OBJECTS = 4968,
    COMMAPPFACTORY_GET_OBJECTS_REPLY = 4969,
    COMMAPPFACTORY_SET_LOG_FOLDER = 4970,
    COMMAPPFACTORY_SET_LOG_FOLDER_REPLY = 4971,
    COMMAPPFACTORY_SIGNAL_SUBFACTORY = 4972,
    COMMAPPFACTORY_SIGNAL_SUBFACTORY_REPLY = 4973,
    COMMAPPFACTORY_CONNECTIONS = 4974,
    COMMAPPFACTORY_CONNECTIONS_REPLY = 4975,

    COMMAPPSUBFACTORY_CONNECTED = 9320,
    COMMAPPSUBFACTORY_OBJECT_DEAD = 9321,
    COMMAPPSUBFACTORY_CREATE = 9322,
    COMMAPPSUBFACTORY_CREATE_REPLY = 9323,
    COMMAPPSUBFACTORY_REQUEST = 9326,
    COMMAPPSUBFACTORY_FAILURES = 9332,
};

// Results of createObject besides 0 (done or under way).
enum : int32_t
{
    commAppFactoryUnknownType = 1,   // "Unknown object type"
    commAppFactoryCannotStart = 2,   // "Process executable not set", or the failed start's text
    commAppFactoryNameTaken = 3,     // "Object name already exists"
    commAppFactoryInvalidName = 4,   // "Invalid object name": "/" or "\" in an object or type name
};

struct _CommFactoryObjectType
{
    PString localType;         // non-empty: created in the process
    PString poolExecutable;    // non-empty: created in a pooled sub-factory
    PString processExecutable; // else: a sub-factory of its own
    PString addressSuffix;
    PString logFolder; // empty: the executable folder
};

// The factory's connection with the control protocol; served only over links private to the user.
class _CommFactoryServerConnection : public CommServerConnection
{
public:
    explicit _CommFactoryServerConnection(_CommFactoryServerObject& owner_) : owner(owner_) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void getUserAuth(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                     CommMsgBody& request) override;

private:
    _CommFactoryServerObject& owner;
};

// A child's connection back to the factory; served only over links private to the user.
class _CommFactorySubFactoryServerConnection : public CommServerConnection
{
public:
    explicit _CommFactorySubFactoryServerConnection(_CommFactoryServerObject& owner_) : owner(owner_) {}
    // A connection that goes takes its sub-factory's record with it.
    ~_CommFactorySubFactoryServerConnection() override;

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void closedOrDisconnected(int errCode, const char* errMsg) override;
    void getUserAuth(const char* guardType, const char* user, const CommMsgBody& clientExtra,
                     CommMsgBody& request) override;

private:
    _CommFactoryServerObject& owner;
};

class _CommFactoryServerConnFactory : public CommServerConnectionFactory
{
public:
    explicit _CommFactoryServerConnFactory(_CommFactoryServerObject& owner_);
    std::unique_ptr<CommServerConnection> createConnection() override;

private:
    _CommFactoryServerObject& owner;
};

class _CommFactoryServerSubFactoryConnFactory : public CommServerConnectionFactory
{
public:
    explicit _CommFactoryServerSubFactoryConnFactory(_CommFactoryServerObject& owner_);
    std::unique_ptr<CommServerConnection> createConnection() override;

private:
    _CommFactoryServerObject& owner;
};

// The factory's own server object: serves the control protocol and the children's connections,
// keeps the dispatchers alive and reports statistics to the monitoring service.
class _CommFactoryServerObject : public CommServerObject
{
public:
    static constexpr uint32_t keepAliveTimer = 7777;
    static constexpr uint32_t statisticsTimer = 7778;
    static constexpr int keepAlivePeriodMs = 500;
    static constexpr int statisticsPeriodMs = 10000;

    // creator: the factory that made this object; the init body must name it.
    _CommFactoryServerObject(_CommInterface& inter, CommFactoryServerBase& creator);
    ~_CommFactoryServerObject() override;

    // The body's 8 bytes must name the creating factory (PInternalError otherwise); they are
    // compared, never followed.
    void init(CommMsgBody& initMsg) override;
    void processTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body) override;
    void processMessage(_CommMsg& msg) override;
    void shutdown() override;

    // The control protocol on a connection of type "".
    void processControlMessage(CommServerConnection& conn, uint32_t msgId, const CommMsgBody& body);
    // Message 9332 of a child.
    void processFailures(CommServerConnection& conn, const CommMsgBody& body);

    CommFactoryServerBase* getFactory() const { return factory; }
    int32_t sehCount() const { return seh; }
    int32_t assertCount() const { return asserts; }
    int32_t memoryFailureCount() const { return memoryFailures; }

private:
    void _sendStatistics();
    void _onKeepAliveTimer();

    CommFactoryServerBase& creator;
    CommFactoryServerBase* factory = nullptr;
    _CommFactoryServerConnFactory mainFactory;
    _CommFactoryServerSubFactoryConnFactory subFactoryFactory;
    CommServerConnectionPool serverPool;
    CommClientConnectionPool clientPool;
    CommClientConnection parentConn;
    std::unique_ptr<CommMonitorLoggerObject> monitor;
    int32_t seh = 0;
    int32_t asserts = 0;
    int32_t memoryFailures = 0;
};

struct _CommFactorySubFactoryObject
{
    int32_t state = 0; // 0 waiting for the child, 1 creation requested, 2 created
    uint32_t requestId = 0;
    PString name;
    CommMsgBody initBody;
};

struct _CommFactorySubFactory
{
    _CommFactorySubFactoryServerConnection* connection = nullptr; // not owned
    std::unique_ptr<PProcess> process;
    PString typeName;
    PString name;
    PString executable;
    PString logFile;
    PString addressSuffix;
    int32_t maxObjects = 0;
    int32_t state = 0; // 0 running, 1 stopping
    bool obsolete = false;
    std::vector<std::unique_ptr<_CommFactorySubFactoryObject>> objects;
};

struct _CommFactoryDispatcher
{
    PString executable;
    PString fileArgument;
    PString logName;
    PString name;
    uint32_t timeoutMs = 0; // 0: not watched
    uint32_t lastKeepAlive = 0;
    std::unique_ptr<PProcess> process;
};

// Creates named server objects of registered types: in the process through the local thread
// manager, in pooled child processes (sub-factories of up to 63 objects of one type), or in a child
// process each. Its server object, registered with the local thread manager under a type name
// (usually "CommAppFactory"), serves the control protocol and the children. The sub-factory and
// dispatcher records are used on that object's thread (or by the owner before it starts).
class CommFactoryServerBase : public CommServerObjectFactory
{
public:
    static constexpr int32_t pooledMaxObjects = 63;
    static constexpr int32_t dedicatedMaxObjects = 2;
    static constexpr uint32_t keepAliveLogMs = 1001; // a watched silence this long is logged
    static constexpr const char* startupVariable = "WYXCOMMLOCALAPP";
    static constexpr const char* subFactoryConnType = "subfactory";

    // Neither is owned; localManager may be null (then no in-process type can be registered).
    CommFactoryServerBase(CommRoutingTable& table, CommLocalThreadManager* localManager);
    // Deletes the records and process handles without signalling or waiting for the children.
    ~CommFactoryServerBase() override;

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override;
    // The default starts the program of the executable folder with the startup body in
    // "WYXCOMMLOCALAPP"; PSystemError when it cannot be started.
    virtual std::unique_ptr<PProcess> startProcess(const char* name, const char* executable, const char* logFile,
                                                   const char* firstArgument, const CommMsgBody& startupBody);

    void openLog(const char* fileName);
    void setExeFolder(const char* folder);
    void setIniFile(const char* path);
    void setAddress(const char* addressPrefix, const char* objectName);
    void setParent(const char* address, const char* objectName, const char* dispatcherName);
    void setMonitor(const char* address, const char* object);
    void setStatisticsPrefix(const char* prefix);
    void setReportFailureCounters(bool report) { reportFailureCounters = report; }

    void registerLocalType(const char* typeName, const char* localType);
    void registerProcessType(const char* typeName, const char* executable, const char* logFolder,
                             const char* addressSuffix);
    void registerProcessType(const char* typeName, const char* executable, const char* logFolder,
                             int32_t addressSuffix);
    void registerPoolType(const char* typeName, const char* executable, const char* logFolder,
                          const char* addressSuffix);
    void registerPoolType(const char* typeName, const char* executable, const char* logFolder,
                          int32_t addressSuffix);
    // The factory's address as 8 raw bytes, meaningful only inside this process.
    void composeInitBody(CommMsgBody& body) const;

    // 0 done or under way, else one of the results above with errText set.
    int32_t createObject(PString& errText, const char* typeName, const char* objectName, const CommMsgBody& initBody);

    // 4962 and 4970: false for an unregistered type.
    bool setTypeExecutable(const char* typeName, const char* executable);
    bool setTypeLogFolder(const char* typeName, const char* folder);
    // 4964: the log file of an object hosted by a child, or null.
    const char* getObjectLogFile(const char* objectName);
    // 4968: false when no child has that process id.
    bool listObjectsOfProcess(uint32_t pid, std::vector<PString>& names) const;
    // 4972: 0 signalled, 1 without connection, 2 no child with that process id.
    int signalSubFactory(uint32_t pid);

    // The children's messages.
    void processConnectedSubFactory(_CommFactorySubFactoryServerConnection& conn, const char* name,
                                    const std::vector<PString>& objectNames);
    void processSubFactoryObjectDead(_CommFactorySubFactoryServerConnection& conn, const char* name,
                                     const char* objectName);
    void processSubFactoryCreateReply(_CommFactorySubFactoryServerConnection& conn, uint32_t requestId,
                                      int16_t errorCode);
    void processSubFactoryDisconnected(_CommFactorySubFactoryServerConnection& conn);
    _CommFactorySubFactory* findSubFactory(const char* name);
    const char* logFileOfConnection(const _CommFactorySubFactoryServerConnection& conn) const;

    // Dispatchers: started at once, watched by timer().
    void addDispatcher(const char* executable, const char* fileArgument, const char* logName, const char* name,
                       uint32_t timeoutMs);
    void keepAlive(const char* name);
    // The watchdog, every 500 ms on the server object's thread; also reaps ended children.
    void timer();
    void killAll();
    void waitAll();

    CommRoutingTable& getRoutingTable() const { return table; }
    const PString& getParentAddress() const { return parentAddress; }
    const PString& getParentObject() const { return parentObject; }
    const PString& getDispatcherName() const { return dispatcherName; }
    const PString& getMonitorAddress() const { return monitorAddress; }
    const PString& getMonitorObject() const { return monitorObject; }
    const PString& getStatisticsPrefix() const { return statisticsPrefix; }
    bool getReportFailureCounters() const { return reportFailureCounters; }
    const PString& getIniFile() const { return iniFile; }
    int subFactoryCount() const { return static_cast<int>(subFactories.size()); }
    const _CommFactorySubFactory& subFactoryAt(int i) const { return *subFactories.at(i); }
    int dispatcherCount() const { return static_cast<int>(dispatchers.size()); }
    const _CommFactoryDispatcher& dispatcherAt(int i) const { return *dispatchers.at(i); }

protected:
    const PString& getExeFolder() const { return exeFolder; }

private:
    void _registerType(const char* typeName, _CommFactoryObjectType&& type);
    void _registerChildType(const char* typeName, const char* executable, const char* logFolder,
                            const char* addressSuffix, bool pooled);
    void _writePrivateLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    uint32_t _nextCounter() { return counter++; }
    void _pooledCreate(const _CommFactoryObjectType& type, const char* typeName, const char* objectName,
                       const CommMsgBody& initBody);
    void _startSubFactory(const _CommFactoryObjectType& type, const char* typeName, const char* objectName,
                          const CommMsgBody& initBody, bool pooled);
    void _postCreate(_CommFactorySubFactory& sub, _CommFactorySubFactoryObject& object);
    void _removeObject(_CommFactorySubFactory& sub, size_t index);
    void _stopIfEmpty(_CommFactorySubFactory& sub);
    void _startDispatcher(_CommFactoryDispatcher& dispatcher);
    void _restartDispatcher(int index);
    // Children whose record is gone: reaped once they end.
    void _reapDeparted();

    PCriticalSection mutex;
    CommRoutingTable& table;
    CommLocalThreadManager* localManager;
    struct _PrivateLog
    {
        PCriticalSection cs;
        std::unique_ptr<PLogFile> file;
    };
    std::unique_ptr<_PrivateLog> privateLog;
    PString parentAddress;
    PString parentObject;
    PString dispatcherName;
    PString ownAddress;
    PString ownObjectName;
    PString monitorAddress;
    PString monitorObject;
    PString statisticsPrefix;
    bool reportFailureCounters = false;
    std::map<std::string, _CommFactoryObjectType> types;
    std::vector<std::unique_ptr<_CommFactoryDispatcher>> dispatchers;
    uint32_t counter;
    std::vector<std::unique_ptr<_CommFactorySubFactory>> subFactories;
    PString exeFolder;
    PString iniFile;
    std::vector<std::unique_ptr<PProcess>> departed;
};

#endif
