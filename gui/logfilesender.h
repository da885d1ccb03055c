#ifndef gui_logfilesender_h_included
#define gui_logfilesender_h_included

#include <cstdint>

#include "gui/wyxpoker.h"
#include "platform/core/mainrunloop.h"
#include "plib/pcriticalsection.h"
#include "plib/pstring.h"
#include "plib/pthread.h"

class CommMail;

// Mails the log archive to support on a thread of its own, started by the constructor. The main
// thread reads the state; the owner joins the thread once the state is final, before deleting the
// object. Every text the thread uses is its own copy.
class AppModule::LogFileSenderThread : public PThread
{
public:
    enum State : int32_t
    {
        stateSent = 0,
        stateFailed = 1,
        stateRunning = 2,
        stateCreated = 3,
    };
    static constexpr int attempts = 3;
    static constexpr int attemptPauseMs = 1000;

    // The pauses between attempts wait on the clock (a test drives them). PSystemError when the
    // thread cannot be started.
    LogFileSenderThread(const char* message, const char* archivePath, const char* mailHost, int32_t port,
                        const char* recipient, const char* userName, platform::Clock& clock = platform::mainClock());
    // Does not wait for the thread.
    ~LogFileSenderThread() override;

    void run() override;
    // Under the state mutex; PSystemError when it cannot be taken or given back.
    int32_t getState();

    // The sender's local part: ASCII letters and digits kept, every other byte "_", "unknown" for
    // no name; then ".user".
    static PString senderLocalPart(const char* userName);
    // The log mail: the text part, the one recipient, the sender and the archive when it opens.
    void composeMail(CommMail& mail) const;

private:
    void setState(int32_t value);
    // True once an attempt went through.
    bool sendWithAttempts(const CommMail& mail);
    // Runs a run loop of this thread for the pause.
    void pause();

    PString message;
    PString archivePath;
    PString mailHost;
    PString recipient;
    PString userName;
    int32_t port;
    int32_t state = stateCreated;
    PCriticalSection stateMutex;
    platform::Clock& clock;
};

#endif
