#include "plib/pmultisocketrw.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/ppoll.h"
#include "plib/psocket.h"

namespace
{
void shutdownAndClose(int fd)
{
    if (fd < 0)
        return;
    shutdown(fd, SHUT_RDWR);
    close(fd);
}
}

PMultiSocketRW::PMultiSocketRW(int wakeUpFd)
{
    for (pollfd& p : pollSet)
        p = pollfd{-1, 0, 0};
    slotFlags[0] = flagInUse;
    slots[0].fd = wakeUpFd;
    pollSet[0] = pollfd{wakeUpFd, POLLIN, 0};
    count = 1;
}

PMultiSocketRW::~PMultiSocketRW()
{
    for (int i = 1; i < count; ++i) {
        if (slotFlags[i] & flagInUse)
            shutdownAndClose(slots[i].fd);
    }
}

void PMultiSocketRW::_checkSlot(int slot)
{
    PASSERT(slot > 0 && slot < maxSlots);
}

int PMultiSocketRW::addSocket(int fd)
{
    // A refused socket goes back to the caller in the mode it came in.
    const int slot = _freeSlot();
    _PSocket::setBlocking(fd, false);
    return _addSlot(slot, fd);
}

int PMultiSocketRW::addDescriptor(int fd)
{
    return _addSlot(_freeSlot(), fd);
}

int PMultiSocketRW::_freeSlot() const
{
    PASSERT(count > 0);
    int slot = 1;
    while (slot < count && (slotFlags[slot] & flagInUse))
        ++slot;
    if (slot == maxSlots)
        throw PInternalError("PMultiSocketRW: all 31 socket slots are in use");
    return slot;
}

int PMultiSocketRW::_addSlot(int slot, int fd)
{
    if (slot == count)
        ++count;
    slotFlags[slot] = flagInUse;
    slots[slot] = Slot();
    slots[slot].fd = fd;
    pollSet[slot] = pollfd{fd, 0, 0};
    return slot;
}

void PMultiSocketRW::_clearSlot(int slot)
{
    slotFlags[slot] = 0;
    slots[slot] = Slot();
    pollSet[slot] = pollfd{-1, 0, 0};
}

void PMultiSocketRW::removeSocket(int slot)
{
    _checkSlot(slot);
    shutdownAndClose(slots[slot].fd);
    if (slot == count - 1)
        count = slot;
    _clearSlot(slot);
}

void PMultiSocketRW::removeAll()
{
    for (int i = 0; i < count; ++i) {
        if (!(slotFlags[i] & flagInUse))
            continue;
        if (i > 0)
            shutdownAndClose(slots[i].fd);
        _clearSlot(i);
    }
    count = 0;
    eventsLeft = 0;
}

size_t PMultiSocketRW::bytesReceived(int slot) const
{
    _checkSlot(slot);
    return slots[slot].in.done;
}

size_t PMultiSocketRW::bytesSent(int slot) const
{
    _checkSlot(slot);
    return slots[slot].out.done;
}

const char* PMultiSocketRW::errWhere(int slot) const
{
    _checkSlot(slot);
    return slots[slot].errWhere.c_str();
}

const char* PMultiSocketRW::errText(int slot) const
{
    _checkSlot(slot);
    return slots[slot].errText.c_str();
}

int PMultiSocketRW::errCode(int slot) const
{
    _checkSlot(slot);
    return slots[slot].errCode;
}

void PMultiSocketRW::_fail(int slot, const char* where, const char* text, int code)
{
    if (slotFlags[slot] & flagFailed)
        return;
    anyFailed = true;
    slotFlags[slot] |= flagFailed;
    slots[slot].errWhere = where;
    slots[slot].errText = text;
    slots[slot].errCode = code;
}

void PMultiSocketRW::forceSlotFailure(int slot, const char* text, int code)
{
    setSlotError(slot, "forceSlotFailure", text, code);
}

void PMultiSocketRW::setSlotErrno(int slot, const char* where, int errNo)
{
    _checkSlot(slot);
    PString text;
    PSystemError::errnoText(text, errNo);
    _fail(slot, where, text.c_str(), errNo);
}

void PMultiSocketRW::setSlotError(int slot, const char* where, const char* text, int code)
{
    _checkSlot(slot);
    _fail(slot, where, text, code);
}

const PMultiSocketRW::Direction PMultiSocketRW::receiving = {true, flagRecvPending, flagRecvAnyData, POLLIN,
                                                            waitRecv, "recv", &Slot::in};
const PMultiSocketRW::Direction PMultiSocketRW::sending = {false, flagSendPending, flagSendAnyProgress, POLLOUT,
                                                          waitSend, "send", &Slot::out};

int PMultiSocketRW::_step(int slot, const Direction& d)
{
    Slot& s = slots[slot];
    Transfer& t = s.*d.transfer;
    ssize_t n = 0;
    // An empty transfer completes at once: reading 0 bytes would look like the peer's end of stream.
    if (t.done < t.size) {
        n = d.receive ? ::recv(s.fd, t.buf + t.done, t.size - t.done, 0)
                      : ::send(s.fd, t.buf + t.done, t.size - t.done, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            setSlotErrno(slot, d.where, errno);
            return waitFailed;
        }
        if (n == 0 && d.receive) {
            _fail(slot, d.where, "Connection closed by peer", 0);
            return waitFailed;
        }
        if (n > 0)
            t.done += static_cast<uint64_t>(n);
    }
    if (t.done == t.size || (n > 0 && (slotFlags[slot] & d.anyFlag))) {
        slotFlags[slot] &= ~d.pendingFlag;
        pollSet[slot].events &= ~d.pollEvent;
        return d.outcome;
    }
    pollSet[slot].events |= d.pollEvent;
    return -1;
}

size_t PMultiSocketRW::_start(int slot, const Direction& d, uint8_t* buf, size_t size, bool any)
{
    _checkSlot(slot);
    PASSERT(slotFlags[slot] & flagInUse);
    if (slotFlags[slot] & flagFailed)
        return 0;
    Transfer& t = slots[slot].*d.transfer;
    t = Transfer{buf, size, 0};
    slotFlags[slot] = (slotFlags[slot] & ~d.anyFlag) | d.pendingFlag | (any ? d.anyFlag : 0);
    return _step(slot, d) == d.outcome ? t.done : 0;
}

size_t PMultiSocketRW::recv(int slot, void* buf, size_t size, bool anyData)
{
    return _start(slot, receiving, static_cast<uint8_t*>(buf), size, anyData);
}

size_t PMultiSocketRW::send(int slot, const void* data, size_t len, bool anyProgress)
{
    return _start(slot, sending, const_cast<uint8_t*>(static_cast<const uint8_t*>(data)), len, anyProgress);
}

int PMultiSocketRW::_examine(int slot)
{
    pollfd& p = pollSet[slot];
    const short events = p.revents;
    if (events == 0)
        return -1;
    if (events & (POLLERR | POLLNVAL)) {
        _fail(slot, "POLLERR", "Connection error", 0);
        return waitFailed;
    }
    const uint8_t flags = slotFlags[slot];
    if (events & POLLHUP) {
        // The peer's last bytes before its hang-up are still readable: a pending receive takes
        // them, and its next read meets the end of stream.
        if (flags & flagRecvPending)
            return _step(slot, receiving);
        _fail(slot, "POLLHUP", "Connection closed", 0);
        return waitFailed;
    }
    if ((events & POLLOUT) && (flags & flagSendPending)) {
        p.revents &= ~POLLOUT;
        return _step(slot, sending);
    }
    if ((events & POLLIN) && (flags & flagRecvPending))
        return _step(slot, receiving);
    PASSERT((events & ~(POLLIN | POLLOUT)) == 0);
    return -1;
}

int PMultiSocketRW::_scan(int& slot)
{
    while (eventsLeft > 0 && scanPos < count) {
        const int i = scanPos++;
        if (!(slotFlags[i] & flagInUse))
            continue;
        int outcome = _examine(i);
        if (outcome >= 0) {
            --eventsLeft;
            slot = i;
            return outcome;
        }
    }
    eventsLeft = 0;
    return -1;
}

int PMultiSocketRW::wait(int& slot, int timeoutMs)
{
    PASSERT(count > 0);
    if (anyFailed) {
        for (int i = 1; i < count; ++i) {
            if (slotFlags[i] & flagFailed) {
                slot = i;
                return waitFailed;
            }
        }
        anyFailed = false;
    }
    int outcome = _scan(slot);
    if (outcome >= 0)
        return outcome;

    const uint64_t start = PClock::monotonicUsec();
    for (;;) {
        int n = pollRestarting(pollSet, static_cast<nfds_t>(count), pollTimeLeft(timeoutMs, start));
        if (n < 0)
            throw PSystemError("poll failed", errno);
        if (n == 0)
            return waitTimeout;
        eventsLeft = n;
        scanPos = 1;
        if (pollSet[0].revents != 0) {
            if (pollSet[0].revents & (POLLERR | POLLNVAL))
                throw PSystemError("vizu failed", "POLLERR");
            // The owner drains the wake-up descriptor; the sockets' events are handed out next.
            --eventsLeft;
            slot = 0;
            return waitWoken;
        }
        outcome = _scan(slot);
        if (outcome >= 0)
            return outcome;
    }
}
