#ifndef gui_regulatorconnection_h_included
#define gui_regulatorconnection_h_included

#include <cstdint>
#include <map>
#include <vector>

#include "engine/weakreferencable.h"
#include "gui/authserverconn.h"
#include "gui/dialogparent.h"
#include "gui/userinfoupdate.h"

class CommClientGuardFactory;
class CommMsgBody;
class HtmlSignalInterface;
class UserAccount;

// The logged-in user's connection to the regulator ("CLI.regulator_client"), and the gate of every
// other authenticated connection: after a log-in none of them connects before the regulator has
// confirmed the player's status. Kept across every retryable close; held open while idle only
// while keepAlive is set. Owned by the lobby module (one instance). Main thread only.
class RegulatorConnection : public AuthClientConnection
{
public:
    // guardFactory: not owned; null takes the application module's.
    explicit RegulatorConnection(CommClientGuardFactory* guardFactory = nullptr);
    // The waiting set goes first, then the base.
    ~RegulatorConnection() override;

    // The gate. True for the regulator connection itself and, once the status is confirmed, for a
    // connection that does not wait yet; otherwise the connection waits (one entry, however often
    // it asks), the status check starts with the asking mode, and the answer is false.
    bool admitConnection(AuthClientConnectionImpl& connection, ConnectionCredentials mode,
                         DialogParentReference parent);
    // Starts the status check unless it is pending or done; with connectIfLoggedIn only while
    // logged in. A pending check whose session waits in an idle queue is kicked.
    void checkPlayerStatus(DialogParentReference parent, ConnectionCredentials mode);
    // The status passed: a deferred log-in confirmation takes effect, the waiting connections
    // connect (connectAlways, in set order) and the persistent storage is refreshed.
    void onPlayerStatusConfirmed();
    // At log-out on behalf of origin: the waiting connections are closed unless origin is this
    // connection; the confirmation is cleared in every case.
    void dropWaitingConnections(AuthClientConnectionImpl* origin);
    // Before every connection is reconnected: the next admission checks the status again.
    void clearPlayerStatus() { playerStatusConfirmed = false; }
    // The terms-of-service dialog holds the gate in its checking state while it is open.
    void onTermsDialogOpened() { statusCheckPending = true; }
    void onTermsDialogClosed() { endStatusCheck(); }
    // The check or signing in flight is over: nothing is pending any more, and the lobby's news
    // are asked for when the status is confirmed.
    void endStatusCheck();
    // The lobby's main connection is up or gone: an idle regulator connection may go.
    void turnKeepAliveOff(DialogParentReference parent);

    bool isPlayerStatusConfirmed() const { return playerStatusConfirmed; }
    bool isStatusCheckPending() const { return statusCheckPending; }
    bool isKeptAlive() const { return keepAlive; }
    size_t waitingCount() const { return waitingConnections.size(); }

    // Casino games shown in the lobby (7206; reply 7207): an error is shown, nothing is stored.
    void rqSetShowCasinoGames(DialogParentReference parent, bool show);

    // Account updates (message 389).
    // The changed items of the mask (composeUserInfo of the account against the current user) and the
    // snapshot; the reply goes unread to AppModule::processUpdateUserReply. While no reply was handled,
    // the session's end posts failureSignal (parameter 0) to the dialog unless it is 0.
    void updateUserAccount(::HtmlSignalInterface& dialog, DialogParentReference parent, UserAccount& account,
                           UpdateUserRequest kind, uint32_t mask, int32_t failureSignal, int32_t successSignal);
    // The real-money details of the account (with the current user's e-mail); flag adds the real-money
    // item. Success posts successSignal with successParam; the codes the regulator refuses with are
    // handled as the server asks, failureSignal (parameter 1) following unless it is 0.
    void updateRealMoneyAccount(::HtmlSignalInterface& dialog, DialogParentReference parent,
                                const UserAccount& account, int32_t failureSignal, int32_t successSignal,
                                uint32_t successParam, bool flag);
    // Sends body (taken over: the caller's is left empty) as message msgId and reports an error of
    // the reply replyId.
    void genericModifyAccount(DialogParentReference parent, uint32_t msgId, uint32_t replyId, CommMsgBody& body);

    // Log-in options and security questions.
    // The password option (bit 0x2 of options and mask; nothing is sent without it in the mask);
    // the result is shown in the log-in options report.
    void setLoginOptions(DialogParentReference parent, uint32_t options, uint32_t mask);
    void rqTurnOffPwdReminder(::HtmlSignalInterface& dialog, DialogParentReference parent, bool flag);
    // Fetches the offered questions and opens the answer dialog (4551) when the user has questions,
    // else the questions dialog (4550), with the dialog as owner.
    void rqSetupOrEditChallengeQuestions(::HtmlSignalInterface& dialog, DialogParentReference parent);
    // The verdict reaches the dialog as signal 1 (right), 2 (wrong) or 3 (too many attempts).
    void rqValidateChallengeAnswers(DialogParentReference parent, ::HtmlSignalInterface& dialog,
                                    const std::vector<PString>& answers);
    void rqRemoveChallengeQuestions(DialogParentReference parent);
    // The answers "don't ask again" (7174) and "not now" (7176) of the set-up prompt.
    void rqStopChallengeQuestionsPrompt(DialogParentReference parent);
    void rqCancelChallengeQuestionsPrompt(DialogParentReference parent);

    // Migration, address look-up, consent, promotional code and account switches.

    // Player status and terms signing.
    // Creates the status session for parent and this connection, sets statusCheckPending and
    // posts the session with mode, no replace.
    void postPlayerStatusCheck(DialogParentReference parent, ConnectionCredentials mode);
    // Creates the terms-signing session, sets statusCheckPending and posts it with connectAlways.
    void signEulaTerms(DialogParentReference parent);

    const char* className() const override { return "RegulatorConnection"; }
    // The lobby module's regulator entry of its server directory ("" while unknown).
    const char* serverAddress() override;
    const char* serverObject() override;
    const char* connectionType() override { return "CLI.regulator_client"; }
    bool ownerFlag() override { return false; }
    // The base's close, then every waiting connection is closed and the confirmation cleared.
    void OnClosed(int32_t code, const char* message) override;
    // Every retryable close keeps the connection and its queue.
    bool waitForReconnect(int32_t code) override;
    // Kept until the status is confirmed.
    void confirmLogIn(uint32_t state, bool flag) override;

protected:
    bool keepWhenIdle() override { return keepAlive; }

private:
    // The shape of the catalogue's requests (gui/regulatorrequest.h).
    class RequestSession;
    // Closes every waiting connection that still exists, once each, and empties the set.
    void closeWaitingConnections();

    bool statusCheckPending = false;
    bool playerStatusConfirmed = false;
    // By connection address. The weak reference tells whether the connection still exists; an entry
    // whose connection is gone is never used and gives way to a new connection at its address.
    std::map<const AuthClientConnectionImpl*, WeakPtr<AuthClientConnectionImpl>> waitingConnections;
    bool keepAlive = false;
    uint32_t deferredLogInState = 0;
    bool deferredLogInFlag = false;
};

#endif
