#include "gui/wyxpoker.h"

#include <cstdio>

#include "gui/logfilesender.h"
#include "gui/logmailsettings.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker_signal.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
constexpr int32_t timerIdLogPoll = 4;
constexpr uint32_t logPollPeriodMs = 1000;
constexpr int32_t defaultMailPort = 25;
constexpr int32_t kindInformation = 0;
constexpr int32_t kindWarning = 1;

const char* const textNotSent = "TXTCLI_ErrorX_log_files_have_NOT_been_ELL";
const char* const textSent = "TXTCLI_Log_Files_Have_Been_SentX";
const char* const textSaveFailed = "TXTCLI_Save_FAILEDX__Please_contact_s_ELL";
}

void AppModule::LogSenderDelete::operator()(LogFileSenderThread* sender) const
{
    sender->join();
    delete sender;
}

void AppModule::OnPostLogFiles(const char* message)
{
    PLog("OnPostLogFiles()");
    if (logSender) {
        PLog("PostLogFiles: already sending files...");
        // The running send attaches its archive and removes it itself: it stays.
        reportWithAppCaption(textNotSent, DialogParentReference(), kindWarning, 0);
        return;
    }
    try {
        const PString domain = getAppDomain();
        PString host = getAppIniString("Mail", "host", "");
        if (host.isEmpty())
            host.assign("mail.").append(domain);
        PString recipient = getAppIniString("Mail", "to", "");
        if (recipient.isEmpty())
            recipient.assign(LogMailSettings::mailbox()).appendChar('@').append(domain);
        const int32_t port = getLogMailPort();
        logArchivePath.assign(userDataPath).append(logZipFileName);
        writeLogArchive(logArchivePath);

        if (!moduleSignal)
            throw PAssert("", "gui/WyxPoker.h", 3890);
        if (std::unique_ptr<Timer> old = std::move(logPollTimer))
            moduleSignal->killTimer(old.get());
        logPollTimer = std::make_unique<Timer>(moduleSignal.get(), timerIdLogPoll);
        moduleSignal->setTimer(logPollTimer.get(), logPollPeriodMs);

        logSender.reset(new LogFileSenderThread(message ? message : "", logArchivePath.c_str(), host.c_str(), port,
                                                recipient.c_str(), authLevel > 0 ? userName.c_str() : ""));
        PLog("PostLogFiles: started sending...");
        return;
    } catch (PError& err) {
        PLog("PostLogFiles: catch '%s'", err.message());
    } catch (...) {
        PLog("PostLogFiles: unknown exception");
    }
    failPostLogFiles();
}

int32_t AppModule::getLogMailPort()
{
    return getAppIniInt("Mail", "port", defaultMailPort);
}

void AppModule::failPostLogFiles()
{
    remove(logArchivePath.c_str());
    reportWithAppCaption(textNotSent, DialogParentReference(), kindWarning, 0);
}

bool AppModule::onLogPollTimer(Timer* timer)
{
    if (logSender) {
        const int32_t state = logSender->getState();
        if (state != LogFileSenderThread::stateSent && state != LogFileSenderThread::stateFailed)
            return true;
        logSender.reset();
        remove(logArchivePath.c_str());
        moduleSignal->killTimer(timer);
        logPollTimer.reset();
        PLog("PostLogFiles: completed");
        // Shown last: nothing of the finished send is left for a later poll or request to find.
        reportWithAppCaption(state == LogFileSenderThread::stateSent ? textSent : textNotSent,
                             DialogParentReference(), kindInformation, 0);
        return true;
    }
    moduleSignal->killTimer(timer);
    logPollTimer.reset();
    return true;
}

void AppModule::zipLogFiles(const PString& path)
{
    try {
        writeLogArchive(path);
        return;
    } catch (PError& err) {
        PLog("catch '%s' in zipLogFiles", err.message());
    } catch (...) {
        PLog("catch ... in zipLogFiles");
    }
    reportWithAppCaption(textSaveFailed, DialogParentReference(), kindWarning, 0);
}
