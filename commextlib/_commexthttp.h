#ifndef commextlib__commexthttp_h_included
#define commextlib__commexthttp_h_included

#include <cstdint>

#include "commextlib/_commextthreadmanager.h"
#include "plib/pblock.h"
#include "rovazuz2a/commhttpbodyreader.h"
#include "rovazuz2a/commhttpresponse.h"
#include "rovazuz2a/commhttpserver.h"

class _CommInterface;
struct _CommMsg;
class CommMsgBody;
class CommExtHttpInstance;

// What a peer may send: a longer head, a larger body or a longer chunk or trailer line fails the
// connection with code 0xF003.
struct CommExtHttpLimits
{
    uint32_t maxHeadSize = CommHttpResponse::defaultMaxHeadSize;
    uint32_t maxBodySize = CommHttpBodyReader::defaultMaxBodySize;
    uint32_t maxChunkLine = CommHttpBodyReader::defaultMaxChunkLine;
};

// One HTTP connection of an instance. Its thread stores each whole message in it and takes the
// request block over when asked to write; the application fills the request block only before
// postToThread and reads a message only between its processMessage and the return from it.
class CommExtHttpConnection : public _CommExtPhysConnection
{
public:
    enum
    {
        requestNone = 0,
        requestPosted = 1, // set by the user when it posts a request
        requestWritten = 2,
    };

    PBlock body; // of the last message received
    PBlock requestBlock; // the bytes to send
    int32_t requestState = requestNone;

    virtual void connected() {}
    virtual void closed(int32_t /*errCode*/, const char* /*errText*/) {}
    virtual void written() {}
    virtual void processMessage() {}
    // Runs on the communicator thread once a message is stored: true hands it to processMessage;
    // false with a reply writes the reply instead.
    virtual bool processMessageInThread(PBlock& /*reply*/) { return true; }

    // Calls the operation that the message id names, on the application thread.
    static void _safeProcessMessageFromThread(CommExtHttpInstance& instance, CommExtHttpConnection& conn,
                                              uint32_t msgId, CommMsgBody& body);
};

class CommExtHttpClientConnection : public CommExtHttpConnection
{
public:
    ~CommExtHttpClientConnection() override { leaveManager(); }
    void _storeMessage(CommHttpResponse& msg) { response = std::move(msg); }

    CommHttpResponse response; // of the last message received
};

class CommExtHttpServerConnection : public CommExtHttpConnection
{
public:
    ~CommExtHttpServerConnection() override { leaveManager(); }
    void _storeMessage(CommHttpServerRequest& msg) { request = std::move(msg); }

    CommHttpServerRequest request; // of the last message received
};

// A thread manager for HTTP connections: its threads' events reach the application thread as
// messages through the interface's postToApplication, and _processMessage hands each to its
// connection there.
class CommExtHttpInstance : public CommExtThreadManager
{
public:
    enum
    {
        msgConnected = 0,
        msgClosed = 1,
        msgReceived = 2,
        msgWritten = 3,
    };
    static constexpr uint8_t clientMsgType = 0x85;
    static constexpr uint8_t serverMsgType = 0x84;
    static constexpr uint8_t appMsgPriority = 6;

    // The interface is not owned and outlives the instance.
    CommExtHttpInstance(_CommInterface& inter_, bool server);
    ~CommExtHttpInstance() override;

    // Starts the instance when none of its threads runs; returns the connection id.
    uint32_t addConnection(CommExtHttpConnection& conn);
    // False for a message of another type; any other message is taken.
    bool _processMessage(_CommMsg& msg);

    void postMessageReceived(uint32_t connId) override { _postEvent(connId, msgReceived, 0, nullptr); }
    void postWritten(uint32_t connId) override { _postEvent(connId, msgWritten, 0, nullptr); }
    void postConnected(uint32_t connId) override { _postEvent(connId, msgConnected, 0, nullptr); }
    void postClosed(uint32_t connId, int32_t errCode, const char* errText) override
    {
        _postEvent(connId, msgClosed, errCode, errText);
    }

    uint8_t msgType() const { return isServer() ? serverMsgType : clientMsgType; }

    CommExtHttpLimits limits; // read by threads created afterwards

private:
    void _postEvent(uint32_t connId, uint32_t msgId, int32_t errCode, const char* errText);

    _CommInterface& inter;
};

class CommExtHttpClientInstance : public CommExtHttpInstance
{
public:
    explicit CommExtHttpClientInstance(_CommInterface& inter_) : CommExtHttpInstance(inter_, false) {}
    bool processMessage(_CommMsg& msg) { return _processMessage(msg); }
    _CommExtManagableThread* createThread(int threadIndex) override;
};

// Hands out a new server connection for every accepted socket.
class CommExtHttpServerConnectionFactory
{
public:
    virtual ~CommExtHttpServerConnectionFactory() = default;
    virtual CommExtHttpServerConnection* createConnection() = 0;
};

// Deletes each connection after its closed().
class CommExtHttpServerInstance : public CommExtHttpInstance
{
public:
    // The factory is not owned and outlives the instance.
    CommExtHttpServerInstance(_CommInterface& inter_, CommExtHttpServerConnectionFactory& factory_)
        : CommExtHttpInstance(inter_, true), factory(factory_)
    {
    }
    bool processMessage(_CommMsg& msg) { return _processMessage(msg); }
    _CommExtManagableThread* createThread(int threadIndex) override;
    _CommExtPhysConnection* createConnection() override { return factory.createConnection(); }

private:
    CommExtHttpServerConnectionFactory& factory;
};

#endif
