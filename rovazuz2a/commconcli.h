#ifndef rovazuz2a_commconcli_h_included
#define rovazuz2a_commconcli_h_included

#include <cstdint>
#include <memory>
#include <vector>

#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commthreadmanager.h"
#include "rovazuz2a/commtimerthread.h"

class CommConsoleClientInterface;
class CommConsoleClientThreadManager;

// An object of the process that acts as a client of the messaging library on a thread of its own.
// The application derives from it; every call but the first physical connect runs on that thread.
class CommConsoleClientObject
{
public:
    // inter is not owned and outlives the object.
    explicit CommConsoleClientObject(CommConsoleClientInterface& inter_) : inter(&inter_) {}
    virtual ~CommConsoleClientObject() = default;
    CommConsoleClientObject(const CommConsoleClientObject&) = delete;
    CommConsoleClientObject& operator=(const CommConsoleClientObject&) = delete;

    // A command broadcast to every console client.
    virtual void processCommand(const char*) {}
    virtual void processMessage(_CommMsg& msg) = 0;

protected:
    friend class CommConsoleClientThreadManager;

    CommConsoleClientInterface* inter;
};

// How a console client reaches the routing table: its posts enter the table as coming from the
// client's own "wyxlocal://" link, its timers come back to its thread. Any thread.
class CommConsoleClientInterface : public _CommClientOnlyInterface
{
public:
    CommConsoleClientInterface(CommConsoleClientThreadManager& manager_, int index_)
        : index(index_), manager(&manager_)
    {
    }

    // PAssert before the manager has started.
    void _post(_CommMsg& msg) override;
    // The message comes back as an ordinary message of the client's channel after msec; no handle.
    uint32_t _postTimer(_CommMsg& msg, int msec) override;
    void postToApplication(_CommMsg&) override {}

    int getIndex() const { return index; }

private:
    friend class CommConsoleClientThreadManager;

    const int index; // position in the manager's client list
    CommConsoleClientThreadManager* manager;
    _CommPhysicalConnection* physConn = nullptr; // null until the manager starts
};

// The thread of one console client: feeds it the messages of its channel and the commands.
class _CommConsoleClientThread : public _CommManageableThread
{
public:
    _CommConsoleClientThread(CommConsoleClientThreadManager& manager_, CommConsoleClientObject& client_)
        : client(client_), manager(manager_)
    {
    }

    void run() override;

    uint32_t channelId = 0;

private:
    void _deliver(_CommMsg& msg);

    CommConsoleClientObject& client;
    CommConsoleClientThreadManager& manager;
};

// Hands the console clients' due timers back to their threads.
class _CommConsoleClientTimerThread : public _CommTimerThread
{
public:
    explicit _CommConsoleClientTimerThread(CommConsoleClientThreadManager& manager_) : manager(manager_) {}

protected:
    void processTimerMessage(_CommMsg& msg) override;

private:
    CommConsoleClientThreadManager& manager;
};

// A thread manager for "wyxlocal://" without sockets: one thread per registered console client
// plus a timer thread. Interfaces and clients are created and registered before start and stay
// owned by the caller. Every operation holds the manager's lock.
class CommConsoleClientThreadManager : public CommThreadManager
{
public:
    static constexpr const char* address = "wyxlocal://";
    // The internal kinds of the messages of a console client's queue.
    static constexpr uint16_t kindMessage = 0;
    static constexpr uint16_t kindCommand = 1;
    static constexpr uint8_t commandPriority = 6;

    explicit CommConsoleClientThreadManager(CommRoutingTable& table);
    // Joins the timer thread; call only once isTerminated() is true.
    ~CommConsoleClientThreadManager() override;

    // A new entry without client; the caller owns the interface.
    std::unique_ptr<CommConsoleClientInterface> createInterface();
    // Fills the entry of the client's interface; a second client for one entry is an internal error.
    void registerClient(CommConsoleClientObject& client);
    // Brings up every client: its link, its thread and, on the calling thread, its physical connect.
    void start() override;
    // Reaches every client that has a thread; entries not started yet are skipped.
    void broadcastCommand(const char* command);

    void forceDisconnect(_CommPhysicalConnection&) override {}
    const char* getName() override { return "CommConsoleClientThreadManager"; }
    void shutdown() override;
    bool isTerminated() override;

private:
    friend class CommConsoleClientInterface;
    friend class _CommConsoleClientTimerThread;

    struct _Entry
    {
        int slot = -1; // thread number, -1 until started
        CommConsoleClientObject* client = nullptr;
        CommConsoleClientInterface* inter = nullptr;
    };

    void _postTimer(const CommConsoleClientInterface& inter, _CommMsg& msg, int msec);
    void _deliverTimer(_CommMsg& msg);

    std::vector<_Entry> clients;
    std::unique_ptr<_CommConsoleClientTimerThread> timerThread;
};

#endif
