#ifndef rovazuz2a_commcligconn_h_included
#define rovazuz2a_commcligconn_h_included

#include <cstdint>
#include <list>

#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/plibidmap.h"

// A request/reply channel over one logical connection: every request carries a UINT32 request id in
// front of its body, the reply with the same id ends it, and requests still unanswered are sent
// again at every (re)connect. Runs on the thread of the pool its connection is registered in.
class CommClientGConnection
{
public:
    // Chosen by the caller and shared by reference count: a pending request holds one reference.
    // It starts with none, so that a callback handed to one request goes with that request; the
    // caller takes a reference of its own to keep it longer.
    class RequestCallback
    {
    public:
        RequestCallback() = default;
        RequestCallback(const RequestCallback&) = delete;
        RequestCallback& operator=(const RequestCallback&) = delete;

        void addRef() { ++refCount; }
        // Deletes the object when the last reference goes.
        void release()
        {
            if (--refCount == 0)
                delete this;
        }
        uint32_t references() const { return refCount; }

    protected:
        virtual ~RequestCallback() = default;

    private:
        uint32_t refCount = 0;
    };

    // The embedded logical connection; the application registers it in its pool and disconnects it
    // before the channel goes.
    class _ConnHandler : public CommClientConnection
    {
    public:
        _ConnHandler(CommClientGConnection& owner_, CommClientGuardFactory& guardFactory)
            : CommClientConnection(guardFactory), owner(owner_)
        {
        }

        void processMessage(uint32_t msgId, const CommMsgBody& body) override;
        void connected() override;
        void qualityUpdated(uint8_t quality) override;
        bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override;

    private:
        CommClientGConnection& owner;
    };

    // guardFactory is not owned and outlives the channel.
    explicit CommClientGConnection(CommClientGuardFactory& guardFactory);
    // Frees the pending requests, releasing their callbacks.
    virtual ~CommClientGConnection();
    CommClientGConnection(const CommClientGConnection&) = delete;
    CommClientGConnection& operator=(const CommClientGConnection&) = delete;

    // callback is null for none. requestId 0 marks a server message that answers no request.
    virtual void processGMessage(uint32_t requestId, uint32_t msgId, const CommMsgBody& body,
                                 RequestCallback* callback);
    virtual void connected();
    virtual void qualityUpdated(uint8_t quality);
    // True: stay closed; false: reconnect.
    virtual bool closedOrDisconnected(int errCode, const char* errMsg);
    virtual bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody);

    // Takes the body over (the caller's body is left empty); sent at once when connected, else at
    // the next connect.
    uint32_t postRequest(uint32_t msgId, CommMsgBody& body, RequestCallback* callback);
    // The id must be pending (PAssert).
    void cancelRequest(uint32_t requestId);
    void cancelAllRequests();

    // Positions in posting order of the pending requests.
    int pendingCount() const { return static_cast<int>(pending.size()); }
    uint32_t requestIdAt(int position) const;
    void requestBodyAt(int position, CommMsgBody& out) const;

    _ConnHandler& connection() { return conn; }

private:
    struct _Request
    {
        uint32_t msgId;
        CommMsgBody body; // the request id, then the caller's body
        RequestCallback* callback;
        std::list<_Request>::iterator self;
    };

    void _sendAll();
    void _onReply(uint32_t msgId, const CommMsgBody& body);
    void _end(_Request& request);
    const _Request& _at(int position) const;

    _ConnHandler conn;
    std::list<_Request> pending;
    PlibIdMap<_Request*> ids;
};

#endif
