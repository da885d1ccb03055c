#include "gui/logfilesender.h"

#include <cstdio>
#include <string>

#include "gui/logmailsettings.h"
#include "platform/core/runloop.h"
#include "plib/perror.h"
#include "plib/pfopen.h"
#include "plib/pinitext.h"
#include "plib/plog.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/commsmtp.h"

namespace
{
const char* const heloName = "KRClient";
const char* const mailTextHead = "The attachment contains log files for user: ";
const char* const archiveContentType = "application/x-gzip";

// The whole file; false when it cannot be opened or read (a folder opens, but does not read).
bool readWholeFile(const char* path, std::string& out)
{
    PIniText::FilePtr file(plib_fopen(path, "rb"));
    if (!file)
        return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file.get())) > 0)
        out.append(chunk, got);
    return !ferror(file.get());
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}

AppModule::LogFileSenderThread::LogFileSenderThread(const char* message_, const char* archivePath_,
                                                    const char* mailHost_, int32_t port_, const char* recipient_,
                                                    const char* userName_, platform::Clock& clock_)
    : message(message_), archivePath(archivePath_), mailHost(mailHost_), recipient(recipient_), userName(userName_),
      port(port_), clock(clock_)
{
    start();
}

AppModule::LogFileSenderThread::~LogFileSenderThread() = default;

int32_t AppModule::LogFileSenderThread::getState()
{
    PLock lock(stateMutex);
    return state;
}

void AppModule::LogFileSenderThread::setState(int32_t value)
{
    PLock lock(stateMutex);
    state = value;
}

PString AppModule::LogFileSenderThread::senderLocalPart(const char* userName)
{
    PString out;
    if (!*userName)
        out.assign("unknown");
    for (const char* p = userName; *p; ++p)
        out.appendChar(isAsciiLetterOrDigit(*p) ? *p : '_');
    return out.append(".user");
}

void AppModule::LogFileSenderThread::composeMail(CommMail& mail) const
{
    PString text(mailTextHead);
    text.append(userName).appendChar('\n').append(message);
    mail.addTextPart(text.c_str(), "utf-8");
    mail.addRecipient(CommMail::kindTo, recipient.c_str());
    PString sender = senderLocalPart(userName.c_str());
    sender.appendChar('@').append(LogMailSettings::mailDomain());
    // Set as written: the address parser would fold the letter case of the name.
    mail.from.text = sender;
    mail.from.addr = sender;
    std::string archive;
    if (readWholeFile(archivePath.c_str(), archive))
        mail.addBinaryAttachment(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), archiveContentType,
                                 AppModule::logZipFileName);
}

void AppModule::LogFileSenderThread::run()
{
    bool sent = false;
    try {
        PLog("LogFileSenderThread: starting...");
        setState(stateRunning);
        CommMail mail;
        composeMail(mail);
        sent = sendWithAttempts(mail);
        PLog("LogFileSenderThread: %s", sent ? "Success" : "Failure");
    } catch (PError& err) {
        PLog("LogFileSenderThread: catch '%s'", err.message());
    } catch (...) {
        PLog("LogFileSenderThread: unknown exception");
    }
    setState(sent ? stateSent : stateFailed);
}

bool AppModule::LogFileSenderThread::sendWithAttempts(const CommMail& mail)
{
    CommSmtp smtp;
    smtp.init(mailHost.c_str(), port, heloName);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            smtp.sendMail(mail, LogMailSettings::replyTimeoutMs());
            return true;
        } catch (PError& err) {
            PLog("LogFileSenderThread: attempt %u '%s'", static_cast<unsigned>(attempt), err.message());
            pause();
        }
    }
    return false;
}

void AppModule::LogFileSenderThread::pause()
{
    platform::RunLoop loop(clock);
    const int64_t pauseUsec = int64_t{attemptPauseMs} * 1000;
    // The loop runs only while something is added to it.
    const auto wake = platform::RunLoopTimer::create(clock.monotonicUsec() + pauseUsec, 0, [](platform::RunLoopTimer&) {});
    loop.addTimer(wake, platform::defaultRunLoopMode);
    loop.runInMode(platform::defaultRunLoopMode, attemptPauseMs / 1000.0, false);
}
