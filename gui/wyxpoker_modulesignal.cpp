#include "gui/wyxpoker.h"

#include "gui/appexit.h"
#include "gui/lobbymodule.h"
#include "gui/timeobserver.h"
#include "gui/tournframe.h"
#include "gui/wyxpoker_signal.h"
#include "platform/core/mainrunloop.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";

constexpr int32_t exitSystemHealth = -800;
constexpr int32_t exitSystemHealthUpdate = -801;
constexpr uint32_t countdownPeriodMs = 1000;
constexpr int32_t timerIdCountdown = 3;

// The lobby frame's answers.
enum : int32_t
{
    lobbyAnswerExit = 1,
    lobbyAnswerLanguage = 256,
    lobbyAnswerLanguageTold = 257,
    lobbyAnswerFrame = 258,
    lobbyAnswerTimeZone = 259,
    lobbyAnswerTimeZoneTold = 260,
};
}

HtmlSignalInterface* AppModule::getModuleSignal()
{
    return moduleSignal.get();
}

bool AppModule::onModuleSignal(int32_t id, void* data)
{
    switch (id) {
    case moduleMessageDestroyDialog: {
        Dialog* dialog = static_cast<Dialog*>(data);
        if (dialog && isDialogAlive(dialog)) {
            std::unique_ptr<Dialog> owned(dialog);
            destroyDialog(dialog);
        }
        return true;
    }
    case moduleMessageDeleteLobby:
        lobbyModule.reset();
        return true;
    case moduleMessageCloseAuthDialogs:
        destroyDialogsWhere([](const Dialog& dialog, const DialogParentReference& parent) {
            return !parent.isAlive() && dialog.getDialogId() >= firstAuthDialogId;
        });
        return true;
    case moduleMessageReconnect:
        // A keep list travels in a ReconnectKeepMessage; the plain signal keeps nothing.
        reconnectAll(nullptr);
        return true;
    case moduleMessageCloseAll:
        closeAll();
        return true;
    case moduleMessageTargetedNews:
        if (!lobbyModule)
            throw PAssert("", sourceName, 1149);
        logNotAvailableOnce("the lobby's targeted news");
        return true;
    default:
        return false;
    }
}

bool AppModule::onModuleMessage(HtmlSignalMessage& msg)
{
    if (auto* keep = dynamic_cast<ReconnectKeepMessage*>(&msg)) {
        reconnectAll(keep->keep.empty() ? nullptr : keep->keep.data());
        return true;
    }
    if (auto* again = dynamic_cast<ReconnectEntriesMessage*>(&msg)) {
        reconnectAll(again->entries);
        return true;
    }
    // Messages 0 and 4 are nothing without what they act on.
    if (msg.id == moduleMessageDestroyDialog || msg.id == moduleMessageReconnectAgain)
        return false;
    return onModuleSignal(msg.id, nullptr);
}

bool AppModule::onModuleDialogAnswer(Dialog* dialog, int32_t code)
{
    if (!dialog || !isDialogAlive(dialog))
        return true;
    switch (dialog->getDialogId()) {
    case systemHealthDialogId:
        if (code == 1)
            AppExit::restartForUpdate(exitSystemHealthUpdate);
        AppExit::exitApplication(exitSystemHealth);
    case LobbyFrame::dialogIdValue:
        onLobbyFrameAnswer(code);
        return true;
    case TournFrame::dialogIdValue:
        return onTournFrameAnswer(dialog, code);
    case blockingMsgBoxDialogId:
    case exitMessageDialogId:
    case upgradeSoftwareDialogId:
    case upgradeRequiredDialogId:
        return onExitDialogAnswer(dialog, code);
    default:
        return lobbyModule && lobbyModule->ProcessDialogSignal(dialog, code);
    }
}

void AppModule::onLobbyFrameAnswer(int32_t code)
{
    switch (code) {
    case lobbyAnswerExit:
        close();
        if (platformQuit)
            platform::mainQueueAsync(platformQuit);
        else
            PLog("no platform quit: the application goes on without its lobby");
        break;
    case lobbyAnswerLanguage:
    case lobbyAnswerLanguageTold:
        recreateLobbyModule(code == lobbyAnswerLanguageTold ? 1 : 0);
        break;
    case lobbyAnswerFrame:
        recreateLobbyFrame();
        break;
    case lobbyAnswerTimeZone:
    case lobbyAnswerTimeZoneTold:
        applyTimeZoneAndRecreateLobbyFrame(code == lobbyAnswerTimeZoneTold);
        break;
    default:
        break;
    }
}

void AppModule::startCountdownTimer()
{
    if (!moduleSignal)
        throw PAssert("", sourceName, 1366);
    if (countdownTimer && moduleSignal->isTimerActive(countdownTimer.get()))
        return;
    countdownTimer = std::make_unique<Timer>(moduleSignal.get(), timerIdCountdown);
    moduleSignal->setTimer(countdownTimer.get(), countdownPeriodMs);
}

bool AppModule::onModuleTimer(Timer* timer)
{
    if (!Timer::isAlive(timer))
        return true;
    if (timer == logPollTimer.get())
        return onLogPollTimer(timer);
    if (timer == countdownTimer.get()) {
        if (!moduleSignal)
            throw PAssert("", sourceName, 1366);
        if (!tickCountdowns()) {
            moduleSignal->killTimer(timer);
            countdownTimer.reset();
        }
        return true;
    }
    if (timer == secondTimer.get()) {
        TimeObserver::tickAll();
        return true;
    }
    if (onHistoryFlushTimer(timer))
        return true;
    // The CPU tracer does nothing on this platform.
    return timer == cpuTracerTimer.get();
}
