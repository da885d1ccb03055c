#include "gui/wyxpoker.h"

#include <cstring>

#include "gui/appexit.h"
#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/table.h"
#include "gui/wyxpoker_signal.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";

// Exit statuses; the parent sees their low 8 bits.
constexpr int32_t exitBlockingBoxNotOpened = -702;
constexpr int32_t exitMessageNotOpened = -703;
constexpr int32_t exitUpgradeNotOpened = -704;
constexpr int32_t exitBlockingBox = -705;
constexpr int32_t exitMessage = -706;
constexpr int32_t exitUpgradeSoftware = -707;
constexpr int32_t exitUpgradeRequired = -708;

constexpr int32_t lobbyStopSignal = 7;
constexpr uint32_t styleError = 16;
constexpr uint32_t styleWarning = 48;

const MsgBoxOpt upgradeRequiredOptions[] = {{1, "TXTCLI_Upgrade_Now"}, {0, "TXTCLI_Continue"}, {-1, {}}};
const MsgBoxOpt exitMessageOptions[] = {{1, "TXTCLI_Exit_Kestrune"}, {-1, {}}};

// The UPGRADE-SOFTWARE dialog: the message, and "ok" answers 1.
class UpgradeSoftwareDialog : public SimpleDialog
{
public:
    UpgradeSoftwareDialog(HtmlSignalInterface* owner, const CliMsgIdOrString& message_)
        : SimpleDialog(owner, "UPGRADE-SOFTWARE", AppModule::upgradeSoftwareDialogId), message(message_)
    {
    }

    void resolveVariable(PString& out, const char* name, const void* context) override
    {
        if (!context && name && strcmp(name, "MESSAGE") == 0)
            message.getText(out);
    }

    bool ProcessDialogEvent(int32_t event, const char* element) override
    {
        if (event != 6 || !element || strcmp(element, "ok") != 0)
            return false;
        notifyOwnerOf(1);
        return true;
    }

private:
    void notifyOwnerOf(int32_t code)
    {
        if (getOwner())
            getOwner()->postDialogSignal(this, code);
    }

    CliMsgIdOrString message;
};

void appendKeyText(PString& out, const char* key)
{
    PString text;
    CliMsgIdOrString(key).getText(text);
    out.append(text);
}
}

bool AppModule::openModalWithoutParent(std::unique_ptr<Dialog> dialog)
{
    if (!openTopMostDialog(dialog.get(), 1, 0, 0))
        return false;
    dialog.release();
    return true;
}

void AppModule::showUpgradeRequired(const DialogParentReference& parent)
{
    if (AppModuleFacade::activateDialogById(upgradeRequiredDialogId))
        return;
    auto box = std::make_unique<MsgBox>(moduleSignal.get(), "TXTCLI_Unfortunately_you_are_unable_t_ELL",
                                        "TXTCLI_Upgrade_Software", upgradeRequiredOptions, styleWarning,
                                        upgradeRequiredDialogId, 1);
    if (openDialog(box.get(), parent, 1, 0, nullptr, 1, HtmlDialogCreateParam::defaultPlacement))
        box.release();
}

bool AppModule::showOlderVersionNotice(uint32_t lowestVersion)
{
    if (getClientVersion() >= lowestVersion)
        return false;
    PString text;
    appendKeyText(text, "TXTCLI_You_are_running_an_older_versi_ELL");
    text.append("\n\n");
    appendKeyText(text, "TXTCLI_You_may_continue_to_play_on_an_ELL_1");
    text.append("\n");
    appendKeyText(text, "TXTCLI_Once_you_finish_playingX_click_ELL");
    text.append("\n");
    appendKeyText(text, "TXTCLI_The_Kestrune_software_will_b_ELL");
    exitWithUpgradeSoftwareMessage(CliMsgIdOrString::literal(text.c_str()));
    return true;
}

void AppModule::exitWithUpgradeSoftwareMessage(const CliMsgIdOrString& message)
{
    if (AppModuleFacade::activateDialogById(upgradeSoftwareDialogId))
        return;
    if (!openModalWithoutParent(std::make_unique<UpgradeSoftwareDialog>(moduleSignal.get(), message)))
        AppExit::restartForUpdate(exitUpgradeNotOpened);
}

void AppModule::exitWithMessageEx(const CliMsgIdOrString& message, const CliMsgIdOrString& title, uint32_t style)
{
    if (!lobbyModule) {
        moduleSignal->postSignal(moduleMessageCloseAll, nullptr);
        throw PAssert("", sourceName, 3140);
    }
    CliMsgIdOrString text(message);
    if (text.isInternalError())
        logNotAvailableOnce("the template server's translation");
    moduleSignal->postSignal(moduleMessageCloseAll, nullptr);
    lobbyModule->getSignal().postSignal(lobbyStopSignal, nullptr);
    auto box = std::make_unique<MsgBoxWithConfirm>("TXTCLI_Please_indicate_that_you_have__ELL", moduleSignal.get(),
                                                   text, title, exitMessageOptions, static_cast<int32_t>(style),
                                                   exitMessageDialogId, 1);
    if (!openModalWithoutParent(std::move(box)))
        AppExit::exitApplication(exitMessageNotOpened);
}

void AppModule::exitWithMessage(const char* message, const CliMsgIdOrString& title)
{
    exitWithMessageEx(CliMsgIdOrString::literal(message), title, styleError);
}

void AppModule::showBlockingMsgBox(const CliMsgIdOrString& message, const CliMsgIdOrString& title, uint32_t style)
{
    auto box = std::make_unique<MsgBox>(moduleSignal.get(), message, title, MsgBoxButtonsOk,
                                        static_cast<int32_t>(style), blockingMsgBoxDialogId, 1);
    if (!openModalWithoutParent(std::move(box)))
        AppExit::exitApplication(exitBlockingBoxNotOpened);
}

void AppModule::closeAllTables()
{
    for (Table* table : std::vector<Table*>(ownTables))
        table->close();
}

bool AppModule::onExitDialogAnswer(Dialog* dialog, int32_t code)
{
    switch (dialog->getDialogId()) {
    case blockingMsgBoxDialogId:
        AppExit::exitApplication(exitBlockingBox);
    case exitMessageDialogId:
        AppExit::exitApplication(exitMessage);
    case upgradeSoftwareDialogId:
        if (code == 1)
            AppExit::restartForUpdate(exitUpgradeSoftware);
        return true;
    case upgradeRequiredDialogId:
        if (code == 1)
            AppExit::restartForUpdate(exitUpgradeRequired);
        return false;
    default:
        return false;
    }
}
