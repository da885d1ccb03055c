#ifndef gui_authserverconn_h_included
#define gui_authserverconn_h_included

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "engine/weakreferencable.h"
#include "gui/broadcaster.h"
#include "gui/dialogparent.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"
#include "html/htmlsignal.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commgrdaesencryptedcli.h"
#include "rovazuz2a/commgrdrsacli.h"
#include "rovazuz2a/commgrdtokencli.h"
#include "rovazuz2a/commmsgbody.h"

class CommClientAuthCallback;
class Dialog;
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

// The connect mode of an authenticated session post and of connectIfLoggedIn.
enum class ConnectionCredentials : uint32_t
{
    connectIfLoggedIn = 0, // only while the user is logged in, else the queue is dropped
    connectAskLogIn = 1,   // when nobody is logged in, the user logs in first
    connectAlways = 2,     // whatever the log-in state
};

// The base of the connections that act for the logged-in user: when it may connect (logged in, or
// after the log-in prompt, once the regulator connection admits it), the messages posted before it is
// up, the messages refused while the log-in is limited, the close decision with its reports, and the
// results of the log-in dialogs and replies it receives as its own signal target. Main thread only.
class AuthClientConnectionImpl : public CommClientConnection,
                                 SimpleSignal,
                                 public cocos2d::WeakReferencable,
                                 public Observable
{
public:
    // The transfer wait dialog of a session moved between devices.
    static constexpr int32_t transferWaitDialogId = 4130;
    static constexpr int32_t logInPromptDialogId = 4102;
    static constexpr int32_t installValidationDialogId = 4128;
    // The functionality-blocked message, destroyed before the installation validation opens.
    static constexpr int32_t functionalityBlockedDialogId = 0x8000064;

    // guardFactory: not owned, outlives the connection; null takes the application module's.
    explicit AuthClientConnectionImpl(CommClientGuardFactory* guardFactory = nullptr);
    // Disconnects without a log line and destroys the pending messages.
    ~AuthClientConnectionImpl() override;

    // Sends now (connected), keeps for the connect (taking the body), or refuses in the limited state
    // (false: reported, OnLimited, the body left alone).
    bool postMessage(uint32_t msgId, CommMsgBody& body);
    // postMessage without its answer.
    void post(uint32_t msgId, CommMsgBody& body) override;
    // Connects when allowed; else prompts for log-in (connectAskLogIn) or closes (OnClosed (0)).
    void connectIfLoggedIn(ConnectionCredentials mode);
    // Registers with the pool once admitLogInPrompt (connectAlways) admits it.
    void connect();
    void disconnect(bool log);
    // Logs the user out now, then connects with the new credentials as a fresh log-in.
    void logInAgain(const AppModule::AuthCredentials& credentials);
    void setCredentialsAndConnect(const AppModule::AuthCredentials& credentials, bool mark);
    // connect from the main loop (signal 0).
    void requestReconnect();

    // Fields protected with the connection's current guard (PAssert when it has none).
    void composeEncryptedBlock(CommMsgBody& body, const PBlock& plain);
    void composeEncryptedString(CommMsgBody& body, const char* text);
    void parseEncryptedBlock(CommMsgParser& parser, PBlock& plain);
    void parseEncryptedString(CommMsgParser& parser, PString& text);

    // The connection's log name (its signal part's name).
    const char* className() const override = 0;
    // The library's 32-bit id printed as "{ %08X }".
    uint32_t connectionId() const { return getThisId(); }
    bool isEstablished() const { return established; }
    bool hasPendingLogInMark() const { return pendingLogInMark; }
    size_t pendingMessageCount() const { return pending.size(); }
    // The signal part: the target of the dialogs the connection opens and of the replies posted to it.
    HtmlSignalInterface& signalPart() { return *this; }
    SimpleSignal& simpleSignal() { return *this; }

    virtual DialogParentReference dialogParent();
    virtual _CommClientConnectionPool& connectionPool();
    virtual const char* serverAddress() = 0;
    virtual const char* serverObject() = 0;
    virtual const char* connectionType() = 0;
    // True when the owner works with play money.
    virtual bool ownerFlag() = 0;
    // Whether the connection may go on now (asks the regulator connection through the module).
    virtual bool admitLogInPrompt(ConnectionCredentials mode);
    // A sorted array of the ids refused while the log-in is limited; false: none.
    virtual bool limitedMessageIds(const uint32_t*& begin, const uint32_t*& end);
    virtual bool allowsSocialLogIn() { return true; }
    virtual void OnConnected() {}
    virtual void OnConnectionEstablished() {}
    // Close code 17: the link was lost and the library reconnects.
    virtual void OnDisconnected() {}
    // Closed for good.
    virtual void OnClosed(int32_t code, const char* message);
    // True takes the close code without a report.
    virtual bool handleCloseCode(int32_t code, const char* message);
    // Asked for the retryable codes: true keeps the connection for the library's reconnection.
    virtual bool waitForReconnect(int32_t code);
    virtual void OnLimited(uint32_t msgId);
    virtual void confirmLogIn(uint32_t state, bool flag);
    virtual bool processSignal(int32_t id, void* data);
    virtual bool processDialogSignal(Dialog* dialog, int32_t answer);
    virtual bool processTimerSignal(Timer* timer);
    virtual bool processMenuSignal(HtmlMenu* menu);

    // Log-in replies, dialog results and close reports.
    // The per-code close report of a finished connection; ends in OnClosed unless a dialog takes over.
    void reportClose(int32_t code, const char* message, const CommMsgBody* body, Dialog*& waitDialog);
    // True when a dialog took over; waitDialog: the noted transfer wait dialog, cleared to keep it.
    bool reportCloseCode(const DialogParentReference& parent, int32_t code, const char* message,
                         const CommMsgBody* body, Dialog*& waitDialog);
    // Log-in replies (data: an AuthServerReply or null, consumed) and signal 0 (connect).
    bool ProcessSignal(int32_t id, void* data) override;
    bool ProcessDialogSignal(Dialog* dialog, int32_t answer) override;
    // Openers: false when the dialog could not be opened.
    bool showLogInPrompt();
    bool showPinDialog(int32_t mode);
    bool showPassCodeDialog(int32_t mode);
    bool showOneTimePassDialog(int32_t mode);
    void showGuestMessage(int32_t mode);
    void showChallengeQuestions(const char* userName);
    void showRevalidation(const char* userName);
    static bool reportErrorOrGuestMessage(AuthClientConnectionImpl& connection, const char* text);
    static bool showGuestMessageIfGuest(AuthClientConnectionImpl& connection);

private:
    // The second user name of a corrected user name (STRING, UINT32 kind 2, STRING); empty else.
    static PString correctedUserNameHint(const CommMsgBody* body);
    void reportTranslatedClose(const DialogParentReference& parent, const char* message, const CommMsgBody* body);
    // Sets the session-transfer mark and connects again from the main loop.
    void transferSession();
    // The guest notice, answered by the application's own signal; deleted when it cannot open.
    static void openGuestMessage(const DialogParentReference& parent, uint32_t limit);
    void onLogInServerConnected(int32_t id);
    void onLogInReply(int32_t id, AuthServerReply& reply, Dialog*& waitDialog);
    // The answer of a dialog already out of the application's dialog sets.
    void onDialogAnswer(int32_t id, Dialog* dialog, int32_t answer);
    void onRevalidationProof(int32_t id, Dialog& dialog);
    void onLogInPromptAnswer(class LogInDialog& prompt, int32_t answer);
    // OnClosed (0, no message) unless the dialog opened.
    void closeUnless(bool opened);

public:

    bool ProcessTimerSignal(Timer* timer) override { return processTimerSignal(timer); }
    bool ProcessMenuSignal(HtmlMenu* menu) override { return processMenuSignal(menu); }

protected:
    // The transfer wait dialog while it is open, else null.
    static Dialog* findTransferWaitDialog();
    static void destroyDialog(Dialog* dialog);
    // One dialog per id: an open one comes to the front (true); otherwise the made dialog opens under
    // dialogParent with this connection as its target; false when it could not open.
    bool openOwnDialog(int32_t dialogId, const std::function<std::unique_ptr<Dialog>()>& make);

    // True when the log-in is limited and the message is on this connection's limited list.
    bool isLimited(uint32_t msgId);

    // The library's callbacks.
    void connected(const CommMsgBody* greeting) override;
    bool closedOrDisconnected(int errCode, const char* errMsg) override;
    bool closed(int errCode, const char* errMsg, const CommMsgBody* errBody) override;

private:
    struct PendingMessage
    {
        CommMsgBody body;
        uint32_t msgId;
    };

    // The log-in state a greeting announces (opening the installation validation for 1002).
    uint32_t greetingState(const CommMsgBody* greeting);
    void openInstallValidation();

    bool established = false;
    bool pendingLogInMark = false;
    std::vector<PendingMessage> pending;
};

// An authenticated connection that works by request sessions: one request in flight, connect on
// demand, the front request sent again after a reconnection, disconnect when the queue drains.
class AuthClientConnection : public AuthClientConnectionImpl
{
public:
    // One request; owned by the connection from its post on.
    class Session
    {
    public:
        explicit Session(const DialogParentReference& parent_ = DialogParentReference()) : parent(parent_) {}
        virtual ~Session() = default;
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // 0: no key; with replace, a post destroys the queued sessions of its non-zero key.
        virtual uintptr_t key() const { return 0; }
        // Sends through postSessionMessage; true when a reply is awaited.
        virtual bool send(AuthClientConnection& connection) = 0;
        // A message while at the head; true keeps the session there.
        virtual bool processMessage(AuthClientConnection& connection, uint32_t msgId, const CommMsgBody& body);

        const DialogParentReference& getParent() const { return parent; }

    private:
        DialogParentReference parent;
    };

    // The signal message of postAsync: a session with its mode and replace flag.
    class AsyncScheduleMessage : public HtmlSignalMessage
    {
    public:
        static constexpr int32_t messageKind = 7;
        AsyncScheduleMessage(std::unique_ptr<Session> session_, ConnectionCredentials mode_, bool replace_)
            : HtmlSignalMessage(messageKind), session(std::move(session_)), mode(static_cast<uint32_t>(mode_)),
              replace(replace_)
        {
        }

        std::unique_ptr<Session> session;
        uint32_t mode;
        uint8_t replace;
    };

    explicit AuthClientConnection(CommClientGuardFactory* guardFactory = nullptr);
    // Destroys the queued sessions.
    ~AuthClientConnection() override;

    // Takes the session over (an empty pointer is PAssert); with replace, destroys the queued
    // sessions of its non-zero key after the front.
    using AuthClientConnectionImpl::post;
    void post(std::unique_ptr<Session>& session, ConnectionCredentials mode, bool replace);
    void kick(ConnectionCredentials mode);
    // Queues without the checks of post and connects from the main loop.
    void postConnecting(std::unique_ptr<Session>& session);
    // post from the main loop.
    void postAsync(std::unique_ptr<Session>& session, ConnectionCredentials mode, bool replace);
    void sendNext();
    // The session's send; false when the message was refused in the limited state.
    virtual bool postSessionMessage(Session& session, uint32_t msgId, CommMsgBody& body);

    size_t sessionCount() const { return sessions.size(); }
    bool isActive() const { return active; }

    // Listeners that hold an idle connection open: a weak reference each, never two to one object.
    void addListener(cocos2d::WeakReferencable* listener);
    // Forgets the listeners that are gone; true when any remain.
    bool pruneListeners();

    DialogParentReference dialogParent() override;
    void OnConnected() override;
    void OnClosed(int32_t code, const char* message) override;

protected:
    using SessionList = std::list<std::unique_ptr<Session>>;

    virtual bool keepWhenIdle() { return false; }
    virtual void onIdle() {}
    virtual void onReadyToSend() {}
    bool ProcessMessage(HtmlSignalMessage* msg) override;
    void processMessage(uint32_t msgId, const CommMsgBody& body) override;
    // The reply step: the front session decides whether it stays, then sendNext.
    void processFrontReply(SessionList::iterator front, uint32_t msgId, const CommMsgBody& body);
    SessionList::iterator frontSession() { return sessions.begin(); }
    // Clears active and destroys every queued session.
    void dropSessions();

private:
    void destroyFront();
    void destroySessions();

    SessionList sessions;
    bool active = false;
    bool destroying = false; // a finished session is being destroyed by the send or reply step
    std::vector<WeakPtr<cocos2d::WeakReferencable>> listeners;
};

#endif
