#ifndef rovazuz2a_commmonitorlogger_h_included
#define rovazuz2a_commmonitorlogger_h_included

#include <cstdint>
#include <memory>

#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"

class CommClientPlainTextPasswordGuardFactory;
class CommMonitorLoggerObject;

// The logger's logical connection to the monitoring service ("tarrowInstance").
class CommMonitorLoggerConn : public CommClientConnection
{
public:
    explicit CommMonitorLoggerConn(CommClientGuardFactory& guardFactory) : CommClientConnection(guardFactory) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void connected() override;
    bool closedOrDisconnected(int errCode, const char* errMsg) override;

    CommMonitorLoggerObject* owner = nullptr;
};

// Reports named values of a server object to the monitoring service and answers its time requests.
// Runs on the thread of the client pool given to init.
class CommMonitorLoggerObject
{
public:
    // Message ids of the service.
    enum : uint32_t
    {
        msgHello = 0x0001,
        msgServiceHello = 0x0002,
        msgRecord = 0x4901,
        msgNotice = 0x4902,
        msgNoticeQuiet = 0x490C,
        msgTimeRequest = 0x4915,
        msgTimeReply = 0x4916,
        msgIgnored = 0x4917,
        msgHelloAnswer = 0x4929,
        msgIgnoredLast = 0x492A,
    };
    static constexpr const char* serviceObject = "tarrowInstance";
    static constexpr const char* connectionType = "tarrowSndConnection";
    static constexpr const char* helloText = "Hello, server!";

    // The "PPWD" factory every logger connection shares. Its user name and password are the
    // "user" and "password" of the user's private preference store "monitorlogger"; none is built
    // in. Links that leave the process must be marked protected by the owner before they carry it.
    static CommClientPlainTextPasswordGuardFactory& guardFactory();
    // Reads the credentials of the shared factory from the store again.
    static void loadGuardSettings();

    CommMonitorLoggerObject() = default;
    // Disconnects the connection from its pool and deletes it.
    virtual ~CommMonitorLoggerObject();
    CommMonitorLoggerObject(const CommMonitorLoggerObject&) = delete;
    CommMonitorLoggerObject& operator=(const CommMonitorLoggerObject&) = delete;

    virtual void onServiceNotice() {}
    virtual void processMessage(uint32_t msgId, const CommMsgBody& body);
    virtual void onServiceHello() {}
    virtual void createConnection();

    // pool is not owned and outlives the logger.
    void init(CommClientConnectionPool& pool, const char* server, const char* name, bool answerHello);
    // The record begins with the name when it is still empty.
    void addRecordItem(CommMsgBody& record, const char* key, const char* value) const;
    static void composeRecordItem(CommMsgBody& record, int32_t kind, const char* key, const char* value);
    // Appends the end item and posts the record (taken over).
    void sendRecord(CommMsgBody& record);

    const char* getName() const { return name.c_str(); }
    bool answersHello() const { return answerHello; }
    CommMonitorLoggerConn* connection() const { return conn.get(); }

protected:
    void post(uint32_t msgId, CommMsgBody& body);

    PString name;
    bool answerHello = false;
    CommClientConnectionPool* pool = nullptr;
    std::unique_ptr<CommMonitorLoggerConn> conn;

private:
    void _answerTime();
};

#endif
