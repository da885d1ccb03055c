#ifndef rovazuz2a_tests_commtmsimplerelay_h_included
#define rovazuz2a_tests_commtmsimplerelay_h_included

#include <atomic>
#include <thread>
#include <vector>

#include "rovazuz2a/tests/stream0testserver.h"

// A TCP relay on 127.0.0.1 that joins the first connection it accepts to one port and every later
// one to another, so that a link and its standby link to the same address reach different servers.
// The first connection can be frozen: its bytes then stay where they are, both ways.
class SplitRelay
{
public:
    SplitRelay(int firstPort_, int laterPort_);
    // Stops the relay's thread and closes every connection.
    ~SplitRelay();
    SplitRelay(const SplitRelay&) = delete;
    SplitRelay& operator=(const SplitRelay&) = delete;

    int port() const { return listener.port(); }
    void freezeFirst();

private:
    struct Pair
    {
        int client;
        int server;
        bool first;
    };

    void _run();
    void _accept();
    // False when the pair has ended.
    static bool _carry(int from, int to);

    LoopbackListener listener;
    int firstPort;
    int laterPort;
    int wake[2] = {-1, -1};
    std::atomic<bool> frozen{false};
    std::atomic<bool> stopping{false};
    bool firstTaken = false;
    std::vector<Pair> pairs;
    std::thread thread;
};

#endif
