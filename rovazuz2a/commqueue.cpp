#include "rovazuz2a/commqueue.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/pposix.h"
#include "plib/ptime.h"

// _CommMsg

_CommMsg::_CommMsg(_CommMsg&& other) noexcept : body(std::move(other.body))
{
    _copyHeader(other);
}

void _CommMsg::moveConstruct(_CommMsg& other)
{
    if (&other == this)
        return;
    body._release();
    body.moveConstruct(other.body);
    _copyHeader(other);
}

_CommMsg& _CommMsg::operator=(_CommMsg&& other)
{
    moveAssign(other);
    return *this;
}

void _CommMsg::moveAssign(_CommMsg& other)
{
    if (&other == this)
        return;
    body.moveAssign(other.body); // asserts before anything changes when this body is shared
    _copyHeader(other);
}

void _CommMsg::init(uint8_t type_, uint8_t priority_)
{
    _setHeader(type_, priority_);
    body._release();
}

void _CommMsg::initWithBody(uint8_t type_, uint8_t priority_, CommMsgBody& body_)
{
    _setHeader(type_, priority_);
    body._release();
    body.moveFrom(body_);
}

void _CommMsg::initShared(uint8_t type_, uint8_t priority_, const CommMsgBody& sharedBody)
{
    PASSERT(sharedBody._isShared());
    _setHeader(type_, priority_);
    body._release();
    body.shareFrom(sharedBody);
}

void _CommMsg::_setHeader(uint8_t type_, uint8_t priority_)
{
    flags = 0;
    extFlags = 0;
    type = type_;
    priority = priority_;
}

void _CommMsg::_copyHeader(const _CommMsg& other)
{
    flags = other.flags;
    mux = other.mux;
    muxChannelId = other.muxChannelId;
    slot = other.slot;
    channelId = other.channelId;
    recvId = other.recvId;
    sendId = other.sendId;
    priority = other.priority;
    extFlags = other.extFlags;
    type = other.type;
}

_CommTimedMsg::_CommTimedMsg(_CommMsg&& msg) : _CommMsg(std::move(msg)), pushTick(getSystemTicksMs())
{
}

// CommMsgPriorityQueue

template <class Entry>
void CommMsgPriorityQueue<Entry>::push(_CommMsg& msg)
{
    PASSERT(msg.priority < _CommMsg::numPriorities);
    Entry entry(std::move(msg));
    _insert(entry);
}

template <class Entry>
void CommMsgPriorityQueue<Entry>::_insert(Entry& entry)
{
    const int level = entry.priority;
    PASSERT(level < _CommMsg::numPriorities);
    levels[level].push_back(std::move(entry));
    topLevel = std::max(topLevel, level);
    ++count;
}

template <class Entry>
std::deque<Entry>& CommMsgPriorityQueue<Entry>::_frontLevel()
{
    PASSERT(count > 0);
    for (; topLevel >= 0; --topLevel)
        if (!levels[topLevel].empty())
            return levels[topLevel];
    PASSERT(false); // count says there are entries, yet every level is empty
    return levels[0];
}

template <class Entry>
Entry& CommMsgPriorityQueue<Entry>::peek()
{
    return _frontLevel().front();
}

template <class Entry>
void CommMsgPriorityQueue<Entry>::pop()
{
    _frontLevel().pop_front();
    --count;
}

template <class Entry>
void CommMsgPriorityQueue<Entry>::dropFront()
    requires(!_CommTimedEntry<Entry>)
{
    pop();
}

template <class Entry>
uint32_t CommMsgPriorityQueue<Entry>::dropFront()
    requires(_CommTimedEntry<Entry>)
{
    const uint32_t waited = getSystemTicksMs() - peek().pushTick;
    pop();
    return waited;
}

template <class Entry>
void CommMsgPriorityQueue<Entry>::clear()
{
    for (std::deque<Entry>& level : levels)
        level.clear();
    count = 0;
    topLevel = -1;
}

// Member by member: clang 14 instantiates both constrained dropFront overloads of a class
// instantiated whole, and the timed one does not compile for a plain entry.
template void CommMsgPriorityQueue<_CommMsg>::push(_CommMsg&);
template void CommMsgPriorityQueue<_CommMsg>::_insert(_CommMsg&);
template _CommMsg& CommMsgPriorityQueue<_CommMsg>::peek();
template void CommMsgPriorityQueue<_CommMsg>::pop();
template void CommMsgPriorityQueue<_CommMsg>::dropFront();
template void CommMsgPriorityQueue<_CommMsg>::clear();
template void CommMsgPriorityQueue<_CommTimedMsg>::push(_CommMsg&);
template void CommMsgPriorityQueue<_CommTimedMsg>::_insert(_CommTimedMsg&);
template _CommTimedMsg& CommMsgPriorityQueue<_CommTimedMsg>::peek();
template void CommMsgPriorityQueue<_CommTimedMsg>::pop();
template uint32_t CommMsgPriorityQueue<_CommTimedMsg>::dropFront();
template void CommMsgPriorityQueue<_CommTimedMsg>::clear();

// PQueue

namespace
{
int64_t monotonicMs()
{
    return static_cast<int64_t>(PClock::monotonicUsec() / 1000);
}

// The one-byte writes of a queue: its pipe never holds more than two bytes, so a write only fails
// when the descriptor itself is broken.
ssize_t writeByte(int fd, uint8_t byte)
{
    ssize_t n;
    do
        n = write(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    return n;
}
}

template <class Entry>
PQueue<Entry>::PQueue()
{
    createVizu(readFd, writeFd);
}

template <class Entry>
PQueue<Entry>::~PQueue()
{
    queue.clear();
    close(readFd);
    close(writeFd);
}

template <class Entry>
void PQueue<Entry>::push(_CommMsg& msg)
{
    PLock guard(lock);
    if (!shutDown)
        _insert(msg, nullptr);
}

template <class Entry>
void PQueue<Entry>::pushTimed(_CommMsg& msg, uint32_t* stamps)
{
    stamps[0] = getSystemTicksMs();
    {
        PLock guard(lock);
        stamps[1] = getSystemTicksMs();
        if (shutDown)
            return;
        _insert(msg, &stamps[2]);
    }
    stamps[3] = getSystemTicksMs();
}

template <class Entry>
void PQueue<Entry>::_insert(_CommMsg& msg, uint32_t* insertedStamp)
{
    const bool wasEmpty = queue.empty();
    queue.push(msg);
    if (insertedStamp)
        *insertedStamp = getSystemTicksMs();
    if (!wasEmpty)
        return;
    if (writeByte(writeFd, 0) != 1)
    {
        const int err = errno;
        // No wake-up byte means nobody would ever come for the message: hand it back.
        msg = std::move(static_cast<_CommMsg&>(queue.peek()));
        queue.pop();
        throw PSystemError("Error writing to vizu", err);
    }
}

template <class Entry>
bool PQueue<Entry>::pop(_CommMsg& msg)
{
    PLock guard(lock);
    if (queue.empty())
        return false;
    _popFront(msg, nullptr);
    return true;
}

template <class Entry>
bool PQueue<Entry>::popWithWait(_CommMsg& msg, uint32_t& waited)
    requires(_CommTimedEntry<Entry>)
{
    PLock guard(lock);
    if (queue.empty())
        return false;
    _popFront(msg, &waited);
    return true;
}

template <class Entry>
int PQueue<Entry>::waitPop(_CommMsg& msg, int timeout)
{
    const int64_t deadline = timeout < 0 ? 0 : monotonicMs() + timeout;
    for (;;)
    {
        {
            PLock guard(lock);
            if (shutDown)
                return 1;
            if (!queue.empty())
            {
                _popFront(msg, nullptr);
                return 0;
            }
        }
        // The wait is outside the lock so that producers are never held up by it; the byte is
        // left for the pop above to read.
        const int left = timeout < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - monotonicMs()));
        const int rc = waitReadable(readFd, left);
        if (rc == -2)
            return 2;
        if (rc == -1)
            throw PSystemError("Error waiting for vizu data", errno);
    }
}

template <class Entry>
void PQueue<Entry>::shutdown()
{
    {
        PLock guard(lock);
        shutDown = true;
    }
    [[maybe_unused]] const ssize_t ignored = writeByte(writeFd, 0xFF);
}

template <class Entry>
uint64_t PQueue<Entry>::size()
{
    PLock guard(lock);
    return queue.size();
}

template <class Entry>
void PQueue<Entry>::_popFront(_CommMsg& msg, uint32_t* waited)
{
    Entry& front = queue.peek();
    if constexpr (_CommTimedEntry<Entry>)
    {
        if (waited)
            *waited = getSystemTicksMs() - front.pushTick;
    }
    msg = std::move(static_cast<_CommMsg&>(front));
    if (queue.size() == 1)
    {
        try
        {
            _readWakeUp();
        }
        catch (...)
        {
            static_cast<_CommMsg&>(front) = std::move(msg);
            throw;
        }
    }
    queue.pop();
}

template <class Entry>
void PQueue<Entry>::_readWakeUp()
{
    uint8_t byte;
    ssize_t n;
    do
        n = read(readFd, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1)
        return;
    const int err = errno;
    // The byte of the push that filled the queue is written and read under the lock, so it is
    // always there: if it is gone, something else reads this vizu, and waiting would spin forever.
    PASSERT(n < 0 && err != EAGAIN);
    throw PSystemError("Error reading from vizu", err);
}

template class PQueue<_CommMsg>;
template class PQueue<_CommTimedMsg>;

// CommMsgTimerQueue

uint32_t CommMsgTimerQueue::push(_CommMsg& msg, int msec)
{
    PASSERT(msec >= 0);
    if (nextId == 0)
        nextId = 1;
    const uint32_t id = nextId++;
    auto entry = std::make_unique<_Entry>(_Entry{id, monotonicMs() + msec, std::move(msg)});
    // Before every entry due at the same time, so that equal due times leave in filing order.
    const auto pos = std::partition_point(entries.begin(), entries.end(),
                                          [due = entry->due](const auto& e) { return e->due > due; });
    entries.insert(pos, std::move(entry));
    return id;
}

bool CommMsgTimerQueue::remove(uint32_t id)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

void CommMsgTimerQueue::removeBySlot(uint16_t slot)
{
    std::erase_if(entries, [slot](const auto& e) { return e->msg.slot == slot; });
}

int CommMsgTimerQueue::msecToNext() const
{
    if (entries.empty())
        return -1;
    return static_cast<int>(std::clamp<int64_t>(entries.back()->due - monotonicMs(), 0, maxMsecToNext));
}

int CommMsgTimerQueue::msecToNextCapped(int timeout) const
{
    const int next = msecToNext();
    if (next < 0)
        return timeout < 0 ? -1 : timeout;
    return timeout < 0 ? next : std::min(timeout, next);
}

uint32_t CommMsgTimerQueue::pop(_CommMsg& msg)
{
    PASSERT(!entries.empty());
    msg = std::move(entries.back()->msg);
    const uint32_t id = entries.back()->id;
    entries.pop_back();
    return id;
}
