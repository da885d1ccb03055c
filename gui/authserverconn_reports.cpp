// What an authenticated connection tells the user when the server closes it, and the dialogs it
// opens for the log-in.
#include "gui/authserverconn.h"
#include "gui/authserverconn_closetable.h"
#include "gui/authserverconn_targets.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/logindialog.h"
#include "gui/msgbox.h"
#include "gui/pindialog.h"
#include "gui/secondfactordialogs.h"
#include "gui/vizuguestmessagedialog.h"
#include "gui/waitdialog.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr int32_t challengeQuestionsDialogId = 4123;
constexpr int32_t challengeQuestionsPopupType = 3;
constexpr int32_t accountClosedDialogId = 4125;
constexpr int32_t regulatoryNoticeDialogId = 4126;
constexpr int32_t transferQuestionDialogId = 4129;
constexpr int32_t revalidationDialogId = 0x800005B;
constexpr int32_t revalidationTypeLogIn = 0;
constexpr uint32_t specialSiteFlag = 0x4000;
constexpr int32_t kindError = 2;

const MsgBoxOpt transferButtons[] = {{256, "TXTCLI_Transfer"}, {257, "TXTCLI_DonXt_transfer"}, {-1, {}}};

bool isEmpty(const char* text)
{
    return !text || !*text;
}

// A client text shown as it is (page-ready) in a box titled with the application's caption.
void showAppMessage(const DialogParentReference& parent, const char* text, int32_t kind, int32_t dialogId)
{
    PString utf8;
    i18nToUtf8(utf8, text);
    AppModule::instance().reportWithAppCaption(CliMsgIdOrString::literal(utf8.c_str()), parent, kind, dialogId);
}

// The first UINT32 of a body; def without a body or when it ends early.
uint32_t firstUint32(const CommMsgBody* body, uint32_t def)
{
    if (!body)
        return def;
    try {
        CommMsgParser parser(*body);
        uint32_t value = def;
        parser.parseUINT32(value);
        return value;
    } catch (const PParserError&) {
        return def;
    }
}
}

PString AuthClientConnectionImpl::correctedUserNameHint(const CommMsgBody* body)
{
    PString hint;
    if (!body)
        return hint;
    try {
        CommMsgParser parser(*body);
        PString name;
        uint32_t kind = 0;
        parser.parseStringP(name).parseUINT32(kind);
        if (kind == 2)
            parser.parseStringP(hint);
    } catch (const PParserError&) {
        hint.clear();
    }
    return hint;
}

void AuthClientConnectionImpl::reportClose(int32_t code, const char* message, const CommMsgBody* body,
                                           Dialog*& waitDialog)
{
    AppModule& module = AppModule::instance();
    const DialogParentReference parent = dialogParent();
    switch (code) {
    case 1:
        if (isEmpty(message)) {
            OnClosed(code, message);
            return;
        }
        break;
    case 2:
        if (module.isPasswordMode() && firstUint32(body, 0) == 2) {
            module.clearAuth(this, 0);
            module.setAuthUserName("", nullptr);
        }
        break;
    case 13:
        module.setPinLogIn(true);
        if (!showPinDialog(0))
            OnClosed(0, nullptr);
        return;
    case 14:
        if (!showPinDialog(1))
            OnClosed(0, nullptr);
        return;
    case 21:
        module.setAuthPin(nullptr);
        module.setPinLogIn(false);
        requestReconnect();
        return;
    case 3841: {
        const PString hint = correctedUserNameHint(body);
        module.setAuthUserName(message, hint.isEmpty() ? nullptr : hint.c_str());
        requestReconnect();
        return;
    }
    case 3845:
        module.setTokenLogIn(true, body);
        module.useRsaAuth(signalPart(), 1);
        return;
    case 3846:
        module.reportFunctionalityBlocked(parent, message);
        OnClosed(code, message);
        return;
    case 3847:
        showAppMessage(parent, message, kindError, 0);
        OnClosed(code, message);
        return;
    case 3848:
        module.handleLogInRefusal3848(this, parent, false);
        return;
    case 3849:
    case 3850:
        if (AppModuleFacade::activateDialogById(DateOfBirthDialog::dialogIdValue) ||
            !openOwnDialog(DateOfBirthDialog::dialogIdValue, [this, code] {
                return std::make_unique<DateOfBirthDialog>(&signalPart(), code == 3850,
                                                           DateOfBirthDialog::dialogIdValue);
            }))
            OnClosed(0, nullptr);
        return;
    case 3851:
        module.reportWithAppCaption("TXTCLI_Please_note_that_you_have_exha_ELL", parent, kindError, 0);
        OnClosed(code, message);
        return;
    case 3862:
        OnClosed(code, message);
        module.reportFunctionalityBlocked(parent, nullptr);
        AppModule::instance().onForeignAuthConnection(*this);
        return;
    case 3863:
        OnClosed(code, message);
        reportTranslatedClose(parent, message, body);
        return;
    case 3864:
        OnClosed(code, message);
        module.showUpgradeRequired(parent);
        return;
    case 3865:
        showGuestMessage(0);
        OnClosed(0, nullptr);
        return;
    case 3866:
        showGuestMessage(static_cast<int32_t>(firstUint32(body, 0)));
        OnClosed(0, nullptr);
        return;
    case 3867:
        OnClosed(code, message);
        confirmLogIn(4, false);
        authtargets::showLocationPending(parent);
        return;
    case 3868:
    case 3873:
    case 3874:
    case 3875:
        OnClosed(code, message);
        confirmLogIn(1, false);
        authtargets::showLocationError(parent, code, ownerFlag());
        return;
    case 3869:
        showChallengeQuestions(module.getUserName().c_str());
        return;
    case 3872:
        OnClosed(0, nullptr);
        showRevalidation(module.getUserName().c_str());
        return;
    case 3877:
        OnClosed(code, message);
        return;
    default:
        break;
    }
    if (!reportCloseCode(parent, code, message, body, waitDialog))
        OnClosed(code, message);
}

void AuthClientConnectionImpl::reportTranslatedClose(const DialogParentReference& parent, const char* message,
                                                     const CommMsgBody* body)
{
    if (body) {
        try {
            CommMsgParser parser(*body);
            uint32_t errorCode = 0;
            uint32_t category = eTemplateCacheMessageCategoryDefault;
            parser.parseUINT32(errorCode);
            if (!parser.parseEnded())
                parser.parseUINT32(category);
            AppModule::instance().translateError(parent, static_cast<eTemplateCacheMessageCategory>(category),
                                                 errorCode);
            return;
        } catch (const PParserError& err) {
            PLog("catch '%s' in reportCloseCode(3863)", err.message());
        }
    }
    if (!isEmpty(message))
        showAppMessage(parent, message, kindError, 0);
}

bool AuthClientConnectionImpl::reportCloseCode(const DialogParentReference& parent, int32_t code, const char* message,
                                               const CommMsgBody* body, Dialog*& waitDialog)
{
    AppModule& module = AppModule::instance();
    const CloseReport report = readCloseReport(code, body, clientSiteFlag());
    switch (report.step) {
    case CloseReport::migrationCheck:
        if (AppModule::instance().isMigrationStep(0, !report.flag || clientSiteFlag() == specialSiteFlag))
            return false;
        break;
    case CloseReport::authErrorDialog:
        if (openOwnDialog(AuthErrorDialog::dialogIdValue, [this] {
                return std::make_unique<AuthErrorDialog>(&signalPart(), AuthErrorDialog::dialogIdValue);
            }))
            return true;
        break;
    case CloseReport::translateError:
        module.translateError(parent, eTemplateCacheMessageCategoryDefault, report.value);
        return false;
    case CloseReport::regulatoryNotice:
    case CloseReport::accountClosed: {
        const int32_t id =
            report.step == CloseReport::regulatoryNotice ? regulatoryNoticeDialogId : accountClosedDialogId;
        if (!AppModuleFacade::activateDialogById(id))
            showAppMessage(parent, report.text.c_str(), kindError, id);
        return false;
    }
    case CloseReport::moveToLicence:
        module.updateToLicense(parent, report.value);
        return false;
    case CloseReport::reconnectLobby:
        AppModule::instance().onForeignAuthConnection(*this);
        return false;
    case CloseReport::transferQuestion:
        PLog("User logged in on different device");
        return openOwnDialog(transferQuestionDialogId, [this] {
            return std::make_unique<MsgBox>(&signalPart(), "TXTCLI_You_already_have_an_active_pok_ELL",
                                            "TXTCLI_Transfer_Poker_Session", transferButtons, msgBoxIconQuestion,
                                            transferQuestionDialogId, 256);
        });
    case CloseReport::transferWait:
        waitDialog = nullptr;
        openOwnDialog(transferWaitDialogId, [this] {
            return std::make_unique<WaitDialog>(&signalPart(), "TXTCLI_Please_waitX_This_might_take_a_ELL",
                                                "TXTCLI_Transferring_Poker_Session", transferWaitDialogId);
        });
        transferSession();
        return true;
    case CloseReport::transferNow:
        transferSession();
        return true;
    case CloseReport::showMessage:
        break;
    }
    const char* shown = report.text.isEmpty() ? message : report.text.c_str();
    if (!isEmpty(shown))
        showAppMessage(parent, shown, kindError, 0);
    return false;
}

void AuthClientConnectionImpl::transferSession()
{
    PLog("Transfer user poker session");
    AppModule::instance().setInstanceModeFlag(true);
    requestReconnect();
}

bool AuthClientConnectionImpl::showLogInPrompt()
{
    AppModule& module = AppModule::instance();
    const DialogParentReference parent = dialogParent();
    const bool modal = !parent.isAlive() || parent == module.getLobbyParentReference();
    const bool guestAllowed = allowsSocialLogIn() && module.isClientFeatureBit18Usable();
    const uint8_t moneyMode = ownerFlag() ? 1 : 0;
    return openOwnDialog(logInPromptDialogId, [&] {
        return std::make_unique<LogInDialog>(&signalPart(), modal, guestAllowed, moneyMode, logInPromptDialogId);
    });
}

bool AuthClientConnectionImpl::showPinDialog(int32_t mode)
{
    return openOwnDialog(PinDialog::dialogIdValue, [this, mode] {
        return std::make_unique<PinDialog>(&signalPart(), mode != 0, PinDialog::dialogIdValue);
    });
}

bool AuthClientConnectionImpl::showPassCodeDialog(int32_t mode)
{
    return openOwnDialog(PassCodeDialog::dialogIdValue, [this, mode] {
        return std::make_unique<PassCodeDialog>(&signalPart(), mode, PassCodeDialog::dialogIdValue);
    });
}

bool AuthClientConnectionImpl::showOneTimePassDialog(int32_t mode)
{
    return openOwnDialog(OneTimePassDialog::dialogIdValue, [this, mode] {
        return std::make_unique<OneTimePassDialog>(&signalPart(), mode != 0, OneTimePassDialog::dialogIdValue);
    });
}

void AuthClientConnectionImpl::showGuestMessage(int32_t mode)
{
    openGuestMessage(dialogParent(), static_cast<uint32_t>(mode));
}

void AuthClientConnectionImpl::openGuestMessage(const DialogParentReference& parent, uint32_t limit)
{
    // Answered by the application's own signal, which hands it on to the lobby module.
    AppModule& module = AppModule::instance();
    auto dialog = std::make_unique<VizuGuestFNAMessageDialog>(module.getModuleSignal(), limit,
                                                              VizuGuestFNAMessageDialog::dialogIdValue);
    if (module.openDialog(dialog.get(), parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement))
        dialog.release();
}

void AuthClientConnectionImpl::showChallengeQuestions(const char* userName)
{
    if (AppModuleFacade::activateDialogById(challengeQuestionsDialogId))
        return;
    AppModule::instance().getChallengeQuestions(signalPart(), dialogParent(), userName, challengeQuestionsDialogId,
                                                challengeQuestionsPopupType);
}

void AuthClientConnectionImpl::showRevalidation(const char* userName)
{
    if (AppModuleFacade::activateDialogById(revalidationDialogId))
        return;
    AppModule::instance().getAvailableRevalidationMethods(signalPart(), dialogParent(), userName,
                                                          revalidationTypeLogIn);
}

bool AuthClientConnectionImpl::reportErrorOrGuestMessage(AuthClientConnectionImpl& connection, const char* text)
{
    if (showGuestMessageIfGuest(connection))
        return true;
    showAppMessage(connection.dialogParent(), text, kindError, 0);
    return false;
}

bool AuthClientConnectionImpl::showGuestMessageIfGuest(AuthClientConnectionImpl& connection)
{
    if (!AppModule::instance().isUserFlag36Set())
        return false;
    openGuestMessage(connection.dialogParent(), 0);
    return true;
}
