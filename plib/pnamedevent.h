#ifndef plib_pnamedevent_h_included
#define plib_pnamedevent_h_included

#include <atomic>

#include "plib/pstring.h"

// A wake-up signal between two processes, carried by a named vizu (a FIFO) in the file system.
// One side waits, the other signals; signals sent before a wait count as one. The side that
// creates the vizu owns its file and removes it on close. Created or opened once; after close
// the object is only destroyed.
class PNamedEvent
{
public:
    PNamedEvent() = default;
    ~PNamedEvent();
    PNamedEvent(const PNamedEvent&) = delete;
    PNamedEvent& operator=(const PNamedEvent&) = delete;

    // Makes a fresh vizu (0600) at path, replacing a stale file of this user; another user's file
    // is left alone and the create fails. PSystemError on failure, "Handle is opened" when open.
    void create(bool waiter, const char* path);
    // Opens an existing vizu. A signaller fails while no side has it open for reading.
    void open(bool waiter, const char* path);
    // Signaller: wakes the waiter (a waiter already signalled stays signalled once). Waiter: nothing.
    void set();
    // Waiter only. 0 signalled, -2 time-out, -1 closed or poll failure; timeoutMs -1 waits forever.
    int wait(int timeoutMs);
    // Waiter only: the descriptor to give to a PNamedEventSet.
    int getWaitHandle() const;
    // Waiter only: takes the signal after a PNamedEventSet reported this event.
    void consume();
    // May be called from another thread while one waits: that wait then returns -1.
    void close();

private:
    void _openEnds(bool waiterSide, const char* path, int flags);
    void _takeSignal();

    std::atomic<int> fd{-1};
    int wakeFd = -1; // waiter: a write end kept so the vizu never ends and close can wake a wait
    bool waiter = false;
    bool created = false;
    std::atomic<bool> closed{false};
    PString path; // kept by the creator only
};

#endif
