#ifndef gui_regulatornullconnection_h_included
#define gui_regulatornullconnection_h_included

#include <cstdint>
#include <memory>

#include "gui/cliconn.h"
#include "gui/dialogparent.h"

class AuthClientConnectionImpl;
class CommClientNullGuardFactory;
class HtmlSignalInterface;
struct PasswordResetParam;

// The client's connection to the regulator for what a user asks without being logged in:
// password reset, user-id recovery, PIN recovery, security questions, clearing strong
// authentication and revalidation. Connects under the null guard on demand and disconnects when
// its queue drains, unless an account dialog holds it open (keepOpenCount). Owned by the lobby
// module. Main thread only.
class RegulatorNullConnection : public ClientConnection
{
public:
    // Open account dialogs that want the connection kept between their requests.
    static int32_t keepOpenCount;

    // The site identifier and platform kind this edition sends with its requests.
    static constexpr uint32_t siteId = 512;
    static constexpr uint32_t platformKind = 2;

    // Dialog ids of the replies' dialogs and boxes.
    static constexpr int32_t resetByAddrDialogId = 4213;
    static constexpr int32_t resetByQuestionsDialogId = 4215;
    static constexpr int32_t resetRefusedBoxId = 4216;
    static constexpr int32_t userIdRefusedBoxId = 4212;
    static constexpr int32_t clearStrongAuthRefusedBoxId = 4217;
    static constexpr int32_t enhancedResultDialogId = 0x8000058;
    static constexpr int32_t revalidationDialogId = 0x800005B;
    static constexpr int32_t revalidationRefusedBoxId = 0x800005C;
    static constexpr int32_t revalidationSmsDialogId = 0x800005E;
    static constexpr int32_t revalidationCardDialogId = 0x800005F;

    RegulatorNullConnection();
    // The guard factory goes first, then the queued sessions with the connection base.
    ~RegulatorNullConnection() override;

    void getTmpPwdForSocialMediaUser(HtmlSignalInterface& signal, DialogParentReference parent, const char* userId,
                                     const char* email);
    void enhancedResetPassword(HtmlSignalInterface& signal, DialogParentReference parent, const char* userIdOrEmail);
    // Modes 0-2 send 7134, mode 3 sends 7136; any other mode sends nothing.
    void resetPassword(HtmlSignalInterface& signal, DialogParentReference parent, const PasswordResetParam& param);
    void rqPasswordResetQuestions(HtmlSignalInterface& signal, DialogParentReference parent, const char* userId,
                                  const char* email);
    void forgotUserId(HtmlSignalInterface& signal, DialogParentReference parent, const char* email);
    void forgotUserId2(HtmlSignalInterface& signal, DialogParentReference parent, const PasswordResetParam& param);
    void getChallengeQuestions(HtmlSignalInterface& signal, DialogParentReference parent, const char* userId,
                               int32_t dialogId, int32_t popupType);
    // conn: the refused connection, the parameter of the success signal 0.
    void clearStrongAuth(HtmlSignalInterface& signal, DialogParentReference parent, AuthClientConnectionImpl& conn,
                         const char* userId, const char* answer1, const char* answer2, const char* extra);
    void getAvailableRevalidationMethods(HtmlSignalInterface& signal, DialogParentReference parent,
                                         const char* userId, int32_t dlgType);
    void revalidateAccount(HtmlSignalInterface& signal, DialogParentReference parent, AuthClientConnectionImpl& conn,
                           const char* userId, int32_t method, const char* text1, const char* text2);
    void revalidateAccountCancelled(HtmlSignalInterface& signal, DialogParentReference parent, const char* userId);
    void revalidateAccountSendSMS(HtmlSignalInterface& signal, DialogParentReference parent, const char* userId);
    void revalidateAccountGetLastUsedCards(HtmlSignalInterface& signal, DialogParentReference parent,
                                           const char* userId);
    // Asks for the PIN of the log-in user name to be sent again.
    void recoverPin(DialogParentReference parent);

protected:
    const char* name() const override { return "IncubatorNullConnection"; }
    const char* serverAddress() override;
    const char* serverObject() override;
    const char* connectionType() override { return "CLI.incubator_null"; }
    bool keepWhenIdle() override { return keepOpenCount != 0; }

private:
    explicit RegulatorNullConnection(std::unique_ptr<CommClientNullGuardFactory> guards);

    // The shape every request of this connection shares (gui/regulatornullsession.h).
    class RequestSession;

    std::unique_ptr<CommClientNullGuardFactory> guardFactory;
};

#endif
