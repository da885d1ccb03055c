#ifndef gui_authserverconn_h_included
#define gui_authserverconn_h_included

#include <cstdint>
#include <memory>

#include "html/htmlsignal.h"
#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commgrdaesencryptedcli.h"
#include "rovazuz2a/commgrdrsacli.h"
#include "rovazuz2a/commgrdtokencli.h"
#include "rovazuz2a/commmsgbody.h"

class CommClientAuthCallback;
class _CommClientConnectionPool;

// What the waiting receiver of the log-in server gets: heap-allocated by the sender, owned by the
// receiver once its post is accepted.
struct AuthServerReply
{
    int32_t code = 0; // 0 success; the server's error code or the close code of the connection
    PString text;     // empty when the server sent none
    std::unique_ptr<CommMsgBody> body; // the extra body of a connection loss; null for replies
};

// The connection to the log-in server of the two-factor log-in (security-token pass codes and one-time
// passwords). At most one request waits for its answer; every answer goes to one receiver, a signal
// target with the caller's reply id. Owned by the application module; its own link uses the "RSA"
// guard, and it keeps the "AES_ENCRYPTED" and "TOKEN" factories that the lobby's connections borrow
// in token mode. Main thread only.
class AuthServerConnection : public CommClientConnection
{
public:
    // Message numbers of the log-in server.
    enum : uint32_t
    {
        MSG_1 = 1,   // pass code, token code
        MSG_2 = 2,   // answer to MSG_1
        MSG_3 = 3,   // one-time password, PIN
        MSG_4 = 4,   // answer to MSG_3
        MSG_5 = 5,   // go on with a limited log-in
        MSG_6 = 6,   // answer to MSG_5
        MSG_7 = 7,   // key material of the three factories
        MSG_23 = 23, // send me a one-time password
        MSG_24 = 24, // answer to MSG_23
    };
    static constexpr int32_t closeCodeKeep = 17;
    static constexpr int32_t closeCodeFatal = 22;

    AuthServerConnection();
    ~AuthServerConnection() override;

    // Each factory wipes its stored credentials and takes the callback (not owned) as its source.
    void setAuthCallback(CommClientAuthCallback& callback);
    // resetAuth of the RSA, AES and token factories, in this order.
    void resetAuth();
    // The next reply goes to that receiver with that id; the previous receiver gets nothing.
    void setReplySignal(HtmlSignalInterface& signal, uint32_t replyId);
    // Requests; each PAssert ("gui/AuthServerConn.cpp") while the connection is not attached to a pool.
    void setRsaPassCode(HtmlSignalInterface& signal, uint32_t replyId, const char* passCode, const char* tokenCode);
    void setRsaOneTimePass(HtmlSignalInterface& signal, uint32_t replyId, const char* pin, const char* oneTimePass);
    void setRsaLimited(HtmlSignalInterface& signal, uint32_t replyId);
    // The reply signal is left as it is.
    void rqRsaOneTimePass();

    CommClientRsaGuardFactory& getRsaGuardFactory() { return rsaFactory; }
    CommClientAesEncryptedGuardFactory& getAesGuardFactory() { return aesFactory; }
    CommClientTokenGuardFactory& getTokenGuardFactory() { return tokenFactory; }
    HtmlSignalInterface* getReplySignal() const { return replySignal; }
    uint32_t getReplyId() const { return replyId; }

    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    void connected(const CommMsgBody* info) override;
    bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override;

private:
    void requireAttached() const;
    void clearReplySignal();
    // Hands the record to the receiver (freed when nobody takes it), then forgets the receiver.
    void deliver(std::unique_ptr<AuthServerReply> reply);
    void onAnswer(uint32_t msgId, CommMsgParser& parser);
    void onKeyMaterial(CommMsgParser& parser);
    void onOneTimePassSent(CommMsgParser& parser);
    void send(uint32_t msgId, CommMsgBody& body, const char* logLine);

    CommClientRsaGuardFactory rsaFactory;
    CommClientAesEncryptedGuardFactory aesFactory;
    CommClientTokenGuardFactory tokenFactory;
    HtmlSignalReference replySignal;
    uint32_t replyId = 0;
};

#endif
