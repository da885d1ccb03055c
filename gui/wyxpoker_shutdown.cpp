#include "gui/wyxpoker.h"

#include "gui/appexit.h"
#include "gui/broadcaster.h"
#include "gui/dialog.h"
#include "gui/lobbymodule.h"
#include "gui/maintransport.h"
#include "gui/table.h"
#include "gui/wyxpoker_signal.h"
#include "html/htmldialog.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsslsysinfo.h"

namespace
{
constexpr int32_t exitRoutingTableTimeout = -710;
constexpr int routingTableWaitSeconds = 5;
}

void AppModule::closeParentlessDialogs()
{
    // The two fatal boxes stay: after them the only way on is to end the application.
    destroyDialogsWhere([](const Dialog& dialog, const DialogParentReference& parent) {
        const int32_t id = dialog.getDialogId();
        return !parent.isAlive() && dialog.getWindowKind() == 1 && id != blockingMsgBoxDialogId &&
               id != exitMessageDialogId;
    });
}

bool AppModule::closeAll()
{
    PLog("Closing all tables");
    try {
        closeAllTables();
        closeTournGroups();
        closeParentlessDialogs();
        return true;
    } catch (const PError& err) {
        PLog("catch '%s' in closeAll", err.message());
    } catch (...) {
        PLog("catch ... in closeAll");
    }
    return false;
}

void AppModule::close()
{
    PLog("_close()");
    // No fair-play component and no game engine run in this edition: steps 1 and 3 have nothing to do.
    closeAll();
    std::unique_ptr<LobbyModule> lobby = std::move(lobbyModule);
    if (!lobby)
        return;
    logNotAvailableOnce("the player notes");
}

void AppModule::writeSessionBlock()
{
    PBlock sealed;
    CommSSLSystemInfo::encryptPassword(sealed, systemInfoList, userName.c_str());
    CommMsgBody block;
    block.composePBlock(sealed.ptr(), sealed.size());
    block.composeUINT32(logInFlags).composeINT64(static_cast<int64_t>(userFlags)).composeUINT32(accountWord3);
    block.composeINT64(static_cast<int64_t>(accountWord4)).composeUINT32(accountFlags);
    block.composeINT64(static_cast<int64_t>(accountFlags64)).composeINT64(static_cast<int64_t>(mailFlags));
    writeUserProfileBlockFromBody("User", "File", block);
}

int AppModule::shutdown()
{
    if (*userName.c_str() && authLevel > 0)
        writeSessionBlock();
    close();
    Broadcaster::instance().notifyApplicationShutdown();
    resetAuthServerConnection();
    logNotAvailableOnce("the time zone option");
    while (!liveDialogs.empty()) {
        Dialog* dialog = liveDialogs.begin()->first;
        PLog("%s dialog is still running!", dialog->getTemplateId());
        destroyDialog(dialog);
        delete dialog;
    }
    deleteHistoryItems();
    storeBlockedImages();
    logNotAvailableOnce("the image cache");
    if (!moduleSignal)
        throw PAssert("", "gui/WyxPoker.cpp", 3232);
    deleteHistoryFlushTimer();
    cpuTracerTimer.reset();
    secondTimer.reset();
    countdownTimer.reset();
    logPollTimer.reset();
    dialogEngine.reset();
    moduleSignal.reset();
    if (mainTransport)
        mainTransport->stop();
    getRoutingTable().shutdown();
    if (!getRoutingTable().waitUntilTerminated(routingTableWaitSeconds)) {
        PLog("routingTable.waitUntilTerminated() timeout, exiting process...");
        AppExit::exitApplication(exitRoutingTableTimeout);
    }
    logNotAvailableOnce("the update manager");
    deleteAnalyticsConnection();
    destroyConnectionPoolHolder();
    mainTransport.reset();
    return 0;
}
