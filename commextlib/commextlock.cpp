#include "commextlib/commextlock.h"

#include <algorithm>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commidseed.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// Occurrences of the id; the only one, when there is exactly one, is erased keeping the order.
size_t eraseSingle(std::vector<uint32_t>& ids, uint32_t id)
{
    const size_t n = std::count(ids.begin(), ids.end(), id);
    if (n == 1)
        ids.erase(std::find(ids.begin(), ids.end(), id));
    return n;
}

void appendKey(PString& text, const char* key)
{
    text.append(key);
}
void appendKey(PString& text, uint32_t key)
{
    text.appendUint(key);
}

// A key of the wrong kind for its type: the head, the type's kind, the key as the caller gave it.
template <class Key>
[[noreturn]] void throwKeyKind(const char* head, int type, Key key)
{
    PString text(head);
    text.appendInt(type).append("', key='");
    appendKey(text, key);
    text.append("'");
    throw PError(text.c_str());
}

PString lowerCased(const char* key)
{
    PString lower(key);
    lower.toLower();
    return lower;
}

void setKey(CommExtLock& lock, const char* key)
{
    lock.stringKey = lowerCased(key);
}
void setKey(CommExtLock& lock, uint32_t key)
{
    lock.intKey = key;
}

constexpr bool isStringKey(const char*)
{
    return true;
}
constexpr bool isStringKey(uint32_t)
{
    return false;
}
} // namespace

// CommExtLockRequest

void CommExtLockRequest::print() const
{
    PLog("###CommExtLockRequest: requestId=%08X, waitingLock=%08X, havingLocks=%d", requestId, waitingLock,
         static_cast<int>(havingLocks.size()));
    for (uint32_t lockId : havingLocks)
        PLog("###CommExtLockRequest: lock=%08X", lockId);
}

void CommExtLockRequest::compose(CommMsgBody& body) const
{
    body.composeUINT32(requestId).composeUINT32(waitingLock).composeUINT32(static_cast<uint32_t>(havingLocks.size()));
    for (uint32_t lockId : havingLocks)
        body.composeUINT32(lockId);
}

void CommExtLockRequest::onLockLost(uint32_t)
{
}

void CommExtLockRequest::onLockGranted(uint32_t)
{
}

void CommExtLockRequest::removeLock(uint32_t lockId)
{
    const size_t n = eraseSingle(havingLocks, lockId);
    if (n == 0)
        PLog("CommExtLockRequest: lock %08X in request %08X not found", lockId, requestId);
    else if (n > 1)
        PLog("!CommExtLockRequest: removing lock %08X from request %08X, double appearance", lockId, requestId);
    PASSERT(n == 1);
}

// CommExtLockType

uint32_t CommExtLockType::find(const char* key) const
{
    if (type != stringKeyKind)
        throwKeyKind("Find - String key is requested for CommExtLockType type '", type, key);
    auto it = stringKeys.find(lowerCased(key));
    return it == stringKeys.end() ? 0 : it->second;
}

uint32_t CommExtLockType::find(uint32_t key) const
{
    if (type != intKeyKind)
        throwKeyKind("Find - UINT32 key is requested for CommExtLockType type '", type, key);
    auto it = intKeys.find(key);
    return it == intKeys.end() ? 0 : it->second;
}

void CommExtLockType::add(const char* key, uint32_t lockId)
{
    if (type != stringKeyKind)
        throwKeyKind("Add - String key is requested for CommExtLockType type '", type, key);
    stringKeys.emplace(lowerCased(key), lockId);
}

void CommExtLockType::add(uint32_t key, uint32_t lockId)
{
    if (type != intKeyKind)
        throwKeyKind("Add - UINT32 key is requested for CommExtLockType type '", type, key);
    intKeys.emplace(key, lockId);
}

void CommExtLockType::remove(const CommExtLock& lock)
{
    PASSERT(lock.type == type);
    if (type == stringKeyKind)
        stringKeys.erase(lock.stringKey);
    else
        intKeys.erase(lock.intKey);
}

// CommExtLock

void CommExtLock::removeWaiting(uint32_t id)
{
    const size_t n = eraseSingle(waiting, id);
    if (n > 1)
        PLog("!CommExtLock: removing waiting request  %x to lock %x, double appearance", id, lockId);
    PASSERT(n == 1);
}

void CommExtLock::print() const
{
    PLog("###CommExtLock: type=%d, intKey=%x, stringKey=%s, lockId=%x, requestId=%x, waiting=%d, recurrent=%d", type,
         intKey, stringKey.c_str(), lockId, requestId, static_cast<int>(waiting.size()), recurrent);
    for (uint32_t id : waiting)
        PLog("###CommExtLock: waiting=%08X", id);
}

void CommExtLock::compose(CommMsgBody& body) const
{
    body.composeUINT32(static_cast<uint32_t>(type))
        .composeUINT32(intKey)
        .composeString(stringKey.c_str())
        .composeUINT32(lockId)
        .composeUINT32(requestId)
        .composeUINT32(static_cast<uint32_t>(waiting.size()));
    for (uint32_t id : waiting)
        body.composeUINT32(id);
}

// CommExtLocking

CommExtLocking::CommExtLocking(bool allowRecurrent_)
    : locks(commIdSeed()), requests(commIdSeed()), allowRecurrent(allowRecurrent_)
{
}

CommExtLocking::~CommExtLocking()
{
    locks.forEach([](uint32_t, CommExtLock* lock) { delete lock; });
}

uint32_t CommExtLocking::addRequest(CommExtLockRequest& request)
{
    PASSERT(request.havingLocks.empty() && request.waitingLock == 0);
    request.requestId = requests.add(&request);
    return request.requestId;
}

bool CommExtLocking::addLockType(const char* type, bool stringKeys)
{
    if (lockTypes.find(type) != lockTypes.end()) {
        PLog("CommExtLocking::Lock type '%s' already exists", type);
        return false;
    }
    const int kind = stringKeys ? CommExtLockType::stringKeyKind : CommExtLockType::intKeyKind;
    lockTypes.emplace(PString(type), std::make_unique<CommExtLockType>(kind));
    return true;
}

bool CommExtLocking::lock(const char* type, const char* key, uint32_t requestId, uint32_t& lockId)
{
    return _lock(type, key, requestId, lockId);
}

bool CommExtLocking::lock(const char* type, uint32_t key, uint32_t requestId, uint32_t& lockId)
{
    return _lock(type, key, requestId, lockId);
}

template <class Key>
bool CommExtLocking::_lock(const char* type, Key key, uint32_t requestId, uint32_t& lockId)
{
    lockId = 0;
    CommExtLockRequest& request = _getRequest(requestId);
    PASSERT(request.waitingLock == 0);
    auto typeEntry = lockTypes.find(type);
    if (typeEntry == lockTypes.end()) {
        addLockType(type, isStringKey(key));
        typeEntry = lockTypes.find(type);
    }
    CommExtLockType& lockType = *typeEntry->second;
    if (const uint32_t held = lockType.find(key)) {
        CommExtLock& lock = _getLock(held);
        if (allowRecurrent && lock.requestId == requestId)
            ++lock.recurrent;
        else if (!_requestLock(held, request))
            return false;
        lockId = held;
        return true;
    }
    auto created = std::make_unique<CommExtLock>();
    CommExtLock& lock = *created;
    lock.type = lockType.type;
    setKey(lock, key);
    lock.lockType = &lockType;
    lock.requestId = requestId;
    lock.recurrent = allowRecurrent ? 1 : 0;
    lock.lockId = locks.add(created.release());
    PASSERT(lock.lockId != 0);
    lockType.add(key, lock.lockId);
    request.havingLocks.push_back(lock.lockId);
    lockId = lock.lockId;
    return true;
}

bool CommExtLocking::_requestLock(uint32_t lockId, CommExtLockRequest& request)
{
    CommExtLock& lock = _getLock(lockId);
    PASSERT(lock.requestId != 0);
    if (lock.requestId == request.requestId)
        return true;
    CommExtLockRequest& holder = _getRequest(lock.requestId);
    if (!request.havingLocks.empty() && holder.waitingLock != 0 &&
        _findDeadlock(request.requestId, &_getLock(holder.waitingLock)) != 0) {
        holder.removeLock(lockId);
        holder.onLockLost(lockId);
        _takeHold(lock, request);
        return true;
    }
    lock.waiting.push_back(request.requestId);
    PASSERT(request.waitingLock == 0);
    request.waitingLock = lockId;
    waitingRequests.insert(request.requestId);
    return false;
}

uint32_t CommExtLocking::_findDeadlock(uint32_t requestId, CommExtLock* lock)
{
    for (;;) {
        const uint32_t holder = lock->requestId;
        PASSERT(holder != 0);
        if (holder == requestId)
            return lock->lockId;
        const uint32_t next = _getRequest(holder).waitingLock;
        if (next == 0)
            return 0;
        lock = &_getLock(next);
    }
}

void CommExtLocking::_takeHold(CommExtLock& lock, CommExtLockRequest& holder)
{
    holder.havingLocks.push_back(lock.lockId);
    lock.requestId = holder.requestId;
    // A new holder starts its own count: carrying over the previous holder's count (0 after its
    // last unlock) would let the new holder's unlock drive it below zero and keep the lock forever.
    if (allowRecurrent)
        lock.recurrent = 1;
}

void CommExtLocking::unlock(uint32_t lockId, bool force)
{
    CommExtLock& lock = _getLock(lockId);
    if (allowRecurrent && !force && --lock.recurrent != 0)
        return;
    PASSERT(lock.requestId != 0);
    _getRequest(lock.requestId).removeLock(lockId);
    if (lock.waiting.empty()) {
        lock.lockType->remove(lock);
        locks.remove(lockId);
        delete &lock;
        return;
    }
    const uint32_t nextId = lock.waiting.front();
    CommExtLockRequest& next = _getRequest(nextId);
    PASSERT(next.waitingLock == lockId);
    next.waitingLock = 0;
    _takeHold(lock, next);
    next.onLockGranted(lockId);
    lock.removeWaiting(nextId);
    waitingRequests.erase(nextId);
    readyRequests.push_back(nextId);
}

void CommExtLocking::transferLock(uint32_t toRequestId, uint32_t fromRequestId, uint32_t lockId)
{
    CommExtLockRequest& to = _getRequest(toRequestId);
    CommExtLockRequest& from = _getRequest(fromRequestId);
    PASSERT(to.waitingLock == 0 && from.waitingLock == 0);
    CommExtLock& lock = _getLock(lockId);
    PASSERT(lock.requestId == fromRequestId);
    from.removeLock(lockId);
    lock.requestId = toRequestId;
    to.havingLocks.push_back(lockId);
}

void CommExtLocking::removeRequest(uint32_t requestId)
{
    CommExtLockRequest& request = _getRequest(requestId);
    if (request.waitingLock != 0) {
        CommExtLock& lock = _getLock(request.waitingLock);
        PASSERT(lock.requestId != 0 && lock.requestId != requestId);
        lock.removeWaiting(requestId);
        // The owner keeps the object; it no longer waits for anything.
        request.waitingLock = 0;
    }
    if (auto ready = std::find(readyRequests.begin(), readyRequests.end(), requestId); ready != readyRequests.end())
        readyRequests.erase(ready);
    waitingRequests.erase(requestId);
    while (!request.havingLocks.empty())
        unlock(request.havingLocks.front(), true);
    requests.remove(requestId);
}

CommExtLock& CommExtLocking::_getLock(uint32_t lockId)
{
    CommExtLock* lock = locks.find(lockId);
    if (!lock) {
        PLog("CommExtLocking::Lock Id %08X not found in global map", lockId);
        throw PError("LockId not found");
    }
    PASSERT(lock->lockId != 0);
    if (lock->lockId != lockId) {
        PLog("CommExtLocking::Lock Id %08X not equal to lockId %08X in lock structure", lockId, lock->lockId);
        throw PError("Different lockIds");
    }
    return *lock;
}

CommExtLockRequest& CommExtLocking::_getRequest(uint32_t requestId)
{
    CommExtLockRequest* request = requests.find(requestId);
    if (!request) {
        PLog("CommExtLocking::Request Id %08X not found in global map", requestId);
        throw PError("ReqId not found");
    }
    if (request->requestId != requestId) {
        PLog("CommExtLocking::Request Id %08X not equal to requestId %08X in Request structure", requestId,
             request->requestId);
        throw PError("Different requestIds");
    }
    return *request;
}

CommExtLockRequest* CommExtLocking::findRequest(uint32_t requestId)
{
    try {
        return &_getRequest(requestId);
    } catch (const PError&) {
        return nullptr;
    }
}

void CommExtLocking::printState(int level)
{
    PLog("###CommExtLocking: requests %d, ready %d, waiting %d", requests.size(), static_cast<int>(readyRequests.size()),
         static_cast<int>(waitingRequests.size()));
    if (level <= 0)
        return;
    commExtDumpIds("####Ready requests:", "####No ready requests", readyRequests);
    commExtDumpIds("####Waiting requests:", "####No waiting requests", waitingRequests);
    PLog("####All requests:");
    requests.forEach([](uint32_t, CommExtLockRequest* request) { request->print(); });
}

bool CommExtLocking::popReadyRequest(uint32_t& requestId)
{
    if (readyRequests.empty())
        return false;
    requestId = readyRequests.front();
    readyRequests.pop_front();
    return true;
}
