#ifndef plib_pmultisocketrw_h_included
#define plib_pmultisocketrw_h_included

#include <cstddef>
#include <cstdint>
#include <poll.h>

#include "plib/pstring.h"

// Non-blocking reads and writes on up to 31 sockets (slots 1 to 31) driven by one poll, plus a
// wake-up descriptor in slot 0 (as a rule the read end of a message queue's vizu, drained by its
// owner). One thread owns the poller; other threads reach it only through the wake-up descriptor.
// One connection's failure never raises: the slot is marked failed, and every wait reports it until
// the slot is removed. Only the poll itself and the wake-up descriptor raise.
class PMultiSocketRW
{
public:
    enum
    {
        maxSlots = 32
    };

    // Outcomes of wait().
    enum
    {
        waitWoken = 0,
        waitRecv = 1,
        waitSend = 2,
        waitTimeout = 3,
        waitFailed = 4
    };

    explicit PMultiSocketRW(int wakeUpFd);
    // Closes the sockets still in slots; the wake-up descriptor stays open.
    ~PMultiSocketRW();
    PMultiSocketRW(const PMultiSocketRW&) = delete;
    PMultiSocketRW& operator=(const PMultiSocketRW&) = delete;

    // Takes the socket over (made non-blocking) into the lowest free slot. A 32nd socket is refused
    // with PInternalError, and the caller keeps the descriptor.
    int addSocket(int fd);
    // As addSocket without changing the descriptor's mode.
    int addDescriptor(int fd);
    // Shuts the slot's socket down and closes it.
    void removeSocket(int slot);
    // Closes every socket and clears every slot, slot 0 included: the poller is not usable afterwards.
    void removeAll();

    // Starts a receive into buf (kept until it completes): the bytes when it completed at once, else
    // 0 (pending, or failed). It completes when size bytes arrived, or with anyData on any data.
    size_t recv(int slot, void* buf, size_t size, bool anyData);
    // The mirror of recv: completes when all went, or with anyProgress when some went.
    size_t send(int slot, const void* data, size_t len, bool anyProgress);
    // timeoutMs -1 waits without limit. Returns an outcome with the slot it concerns.
    int wait(int& slot, int timeoutMs);

    size_t bytesReceived(int slot) const;
    size_t bytesSent(int slot) const;

    // Mark a slot failed; only the first failure of a slot is kept.
    void forceSlotFailure(int slot, const char* text, int code);
    void setSlotErrno(int slot, const char* where, int errNo);
    void setSlotError(int slot, const char* where, const char* text, int code);

    // The failure of a slot: the call that failed ("recv", "send", "POLLERR", "POLLHUP",
    // "forceSlotFailure"), its text and its code.
    const char* errWhere(int slot) const;
    const char* errText(int slot) const;
    int errCode(int slot) const;

private:
    enum : uint8_t
    {
        flagInUse = 0x01,
        flagRecvPending = 0x02,
        flagSendPending = 0x04,
        flagRecvAnyData = 0x08,
        flagSendAnyProgress = 0x10,
        flagFailed = 0x20
    };

    // One direction's current or last transfer; a send never writes into buf.
    struct Transfer
    {
        uint8_t* buf = nullptr;
        uint64_t size = 0;
        uint64_t done = 0;
    };

    struct Slot
    {
        PString errWhere;
        PString errText;
        int errCode = 0;
        Transfer in;
        Transfer out;
        int fd = -1;
    };

    // What tells a receive from a send.
    struct Direction
    {
        bool receive;
        uint8_t pendingFlag;
        uint8_t anyFlag;
        short pollEvent;
        int outcome;
        const char* where;
        Transfer Slot::*transfer;
    };
    static const Direction receiving;
    static const Direction sending;

    // A socket slot (1 to 31); anything else fails an assertion.
    static void _checkSlot(int slot);
    // The lowest free socket slot; PInternalError when all 31 are taken.
    int _freeSlot() const;
    int _addSlot(int slot, int fd);
    void _clearSlot(int slot);
    void _fail(int slot, const char* where, const char* text, int code);
    size_t _start(int slot, const Direction& d, uint8_t* buf, size_t size, bool any);
    // One receive or send on the slot; a wait outcome, or -1 while still pending.
    int _step(int slot, const Direction& d);
    // The outcome of the slot's returned events, or -1 for nothing to report.
    int _examine(int slot);
    // Hands out the remaining events of the last poll from scanPos on; -1 when there are none.
    int _scan(int& slot);

    bool anyFailed = false;
    uint8_t slotFlags[maxSlots] = {};
    Slot slots[maxSlots];
    pollfd pollSet[maxSlots];
    int eventsLeft = 0;
    int scanPos = 1;
    int count = 0;
};

#endif
