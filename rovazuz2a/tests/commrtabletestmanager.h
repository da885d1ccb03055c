#ifndef rovazuz2a_tests_commrtabletestmanager_h_included
#define rovazuz2a_tests_commrtabletestmanager_h_included

#include <atomic>
#include <future>
#include <vector>

#include "plib/perror.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commthreadmanager.h"

// A thread manager without threads that records what the routing table asks of it.
class TestManager : public CommThreadManager
{
public:
    TestManager(CommRoutingTable& table, const char* name) : CommThreadManager(table, 0) { setName(name); }

    void start() override { ++starts; }
    void shutdown() override { ++shutdowns; }
    bool isTerminated() override { return terminated.load(); }
    int readOptions(const PIniFile& ini) override
    {
        ++optionReads;
        if (failReading)
            throw PError("manager options failed");
        return CommThreadManager::readOptions(ini);
    }
    uint32_t printPerformanceCounters() override
    {
        if (fail)
            throw PError("manager failed");
        if (++reports == reportsAwaited)
            reported.set_value();
        return load;
    }
    void forceDisconnect(_CommPhysicalConnection&) override {}

    uint32_t load = 0;
    bool fail = false;
    bool failReading = false;
    int starts = 0;
    int shutdowns = 0;
    int optionReads = 0;
    std::atomic<bool> terminated{true};
    // Fulfilled on the given report (counting from 1); the timer thread makes the later ones.
    std::atomic<int> reports{0};
    int reportsAwaited = -1;
    std::promise<void> reported;
};

#endif
