#ifndef rovazuz2a_commtmlm_h_included
#define rovazuz2a_commtmlm_h_included

#include <memory>
#include <vector>

#include "plib/pstring.h"
#include "rovazuz2a/commthreadmanager.h"

class _CommLMAcceptThread;
class _CommLMConnectThread;
struct CommSharedMemoryLogFile;

// What the accept and connect sides hand to a worker thread, copied byte for byte into the body of
// a control message (in-process only).
struct _CommLMPoint
{
    static constexpr size_t nameSize = 256;

    // accepted: the peer's loop, opened here; else the accept point this side connects to.
    char name[nameSize] = {};
    bool accepted = false;
    _CommPhysicalConnection* conn = nullptr;

    // PInternalError when the name does not fit.
    void setName(const char* text);
};

// The shared-memory transport "wyxsmem://host:port": every physical connection is a
// CommSharedMemoryLoop between two local processes. A serving process opens numbered accept points
// (listenPort, before start); a connecting process names an accept point by the port of the
// address (the host part is not used). Worker threads serve up to 31 connections each.
class CommLMThreadManager : public CommThreadManager
{
public:
    static constexpr int slotsPerThread = 31;

    CommLMThreadManager(CommRoutingTable& table, bool muxEnabled_);
    // Call only once isTerminated() is true.
    ~CommLMThreadManager() override;

    void setName(const char* name) override;
    // "logfile" (once): the traffic log of the channels; everything else goes to the base.
    void setOption(const char* name, const char* value) override;
    void listenPort(int port) override;
    void acceptCancel() override;
    bool acceptReinstate() override;
    void start() override;
    bool isMyAddress(const char* address) override;
    void parseAddress(PString& host, int& port, const char* address) override;
    void composeAddress(PString& address, const char* host, int port) override;
    void connect(_CommPhysicalConnection& conn) override;
    void forceDisconnect(_CommPhysicalConnection& conn) override;
    const char* getName() override;
    void getStatistics(CommMsgBody& body) override;
    void shutdown() override;
    bool isTerminated() override;

    // The name of the accept point of a port: "wyx_%4.4x".
    static PString acceptPointName(int port);

    // Places a connection in a worker thread with a free slot, starting a new thread when none
    // has room. Called by the accept and connect threads.
    void pushPoint(const _CommLMPoint& point);
    // A worker thread has closed one of its slots; true when it has none left and must end.
    bool releaseSlot(int threadNumber) { return _freeSlot(threadNumber); }

    // For the worker threads.
    CommRoutingTable& getRoutingTable() { return routingTable; }
    CommSharedMemoryLogFile* getLogFile() { return logFile.get(); }
    int32_t getGatherStatistic() const { return gatherStatistic; }
    bool getExitOnFatalError() const { return exitOnFatalError; }

private:
    void _startAcceptThread(const PString& name);

    bool muxEnabled;
    std::unique_ptr<CommSharedMemoryLogFile> logFile;
    std::unique_ptr<_CommLMConnectThread> connectThread;
    std::vector<std::unique_ptr<_CommLMAcceptThread>> acceptThreads;
    bool started = false;
    std::vector<PString> acceptNames;
};

#endif
