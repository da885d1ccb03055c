#ifndef commextlib_commextlock_h_included
#define commextlib_commextlock_h_included

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "commextlib/commextcommon.h"
#include "plib/pstring.h"
#include "rovazuz2a/plibidmap.h"

class CommMsgBody;
class CommExtLock;

// A work item that locks keys. Users derive from it to learn of granted and lost locks; the user
// owns the object, the manager only refers to it while it is registered.
class CommExtLockRequest
{
public:
    CommExtLockRequest() = default;
    virtual ~CommExtLockRequest() = default;
    CommExtLockRequest(const CommExtLockRequest&) = delete;
    CommExtLockRequest& operator=(const CommExtLockRequest&) = delete;

    virtual void print() const;
    // Request record: requestId, waitingLock, the number of held locks, the lock ids.
    virtual void compose(CommMsgBody& body) const;
    // The lock was taken from this request to break a deadlock.
    virtual void onLockLost(uint32_t lockId);
    // A lock this request waited for is now its own.
    virtual void onLockGranted(uint32_t lockId);

    // Removes the id, keeping the order of the others; a missing or repeated id is logged and
    // fails an assertion.
    void removeLock(uint32_t lockId);

    uint32_t requestId = 0;
    std::vector<uint32_t> havingLocks; // in the order they were got
    uint32_t waitingLock = 0;          // 0: not waiting
};

// The locks of one name: either all with string keys (compared without regard to ASCII case)
// or all with UINT32 keys. Asking with a key of the other kind raises a PError naming both.
class CommExtLockType
{
public:
    enum KeyKind
    {
        stringKeyKind = 1,
        intKeyKind = 2
    };

    explicit CommExtLockType(int type_) : type(type_) {}

    // The lock id of the key, 0 when none.
    uint32_t find(const char* key) const;
    uint32_t find(uint32_t key) const;
    // An existing key keeps its lock.
    void add(const char* key, uint32_t lockId);
    void add(uint32_t key, uint32_t lockId);
    void remove(const CommExtLock& lock);

    int type;
    std::map<PString, uint32_t, CommExtTextLess> stringKeys; // lower-cased keys
    std::map<uint32_t, uint32_t> intKeys;
};

// One held lock and the requests waiting for it, first come first.
class CommExtLock
{
public:
    // Removes the id, keeping the order of the others; a missing or repeated id fails an assertion.
    void removeWaiting(uint32_t requestId);
    void print() const;
    // Lock record: type, intKey, stringKey, lockId, holder, the number waiting, their ids.
    void compose(CommMsgBody& body) const;

    int type = 0;
    uint32_t intKey = 0;
    PString stringKey; // lower-cased
    uint32_t lockId = 0;
    CommExtLockType* lockType = nullptr;
    uint32_t requestId = 0; // the holder
    std::vector<uint32_t> waiting;
    int recurrent = 0; // the holder's count in re-entrant mode
};

// The lock manager: requests lock typed keys; a held lock makes later requests wait in arrival
// order; a wait that would close a cycle takes the lock from its holder instead. Requests that
// get a lock after waiting join the ready queue. No mutex: one thread uses a manager at a time,
// and the notifications run on it, part-way through the operation.
class CommExtLocking
{
public:
    // allowRecurrent: a holder's repeated locks of one lock are counted and need as many unlocks.
    explicit CommExtLocking(bool allowRecurrent = false);
    // Frees the locks and types; the requests stay with their owners.
    ~CommExtLocking();
    CommExtLocking(const CommExtLocking&) = delete;
    CommExtLocking& operator=(const CommExtLocking&) = delete;

    // Registers the request (waiting for nothing, holding nothing) and gives it its id.
    uint32_t addRequest(CommExtLockRequest& request);
    // False, after a log line, when the name is taken.
    bool addLockType(const char* type, bool stringKeys);

    // True: the request holds the lock, lockId names it. False: the request now waits for it and
    // lockId is 0. A type used first here takes the key kind of this call.
    bool lock(const char* type, const char* key, uint32_t requestId, uint32_t& lockId);
    bool lock(const char* type, uint32_t key, uint32_t requestId, uint32_t& lockId);
    // Releases one hold (all of them with force); the lock then goes to its first waiter or away.
    void unlock(uint32_t lockId, bool force);
    // Moves a held lock from one request to another; neither may be waiting.
    void transferLock(uint32_t toRequestId, uint32_t fromRequestId, uint32_t lockId);
    // Withdraws the request from every wait and queue and force-releases its locks.
    void removeRequest(uint32_t requestId);

    // PError after a log line when the id names nothing.
    CommExtLock& _getLock(uint32_t lockId);
    CommExtLockRequest& _getRequest(uint32_t requestId);
    CommExtLockRequest* findRequest(uint32_t requestId);

    void printState(int level);

    // The next request that got a lock after waiting; false when none.
    bool popReadyRequest(uint32_t& requestId);
    const std::deque<uint32_t>& getReadyRequests() const { return readyRequests; }
    const std::set<uint32_t>& getWaitingRequests() const { return waitingRequests; }

private:
    template <class Key>
    bool _lock(const char* type, Key key, uint32_t requestId, uint32_t& lockId);
    bool _requestLock(uint32_t lockId, CommExtLockRequest& request);
    // The id of the lock that closes a cycle back to the request, 0 when the chain ends.
    uint32_t _findDeadlock(uint32_t requestId, CommExtLock* lock);
    // The new holder's count of a lock handed on or taken over.
    void _takeHold(CommExtLock& lock, CommExtLockRequest& holder);

    PlibIdMap<CommExtLock*> locks;
    PlibIdMap<CommExtLockRequest*> requests;
    std::map<PString, std::unique_ptr<CommExtLockType>, CommExtTextLess> lockTypes;
    std::deque<uint32_t> readyRequests;
    std::set<uint32_t> waitingRequests;
    bool allowRecurrent;
};

#endif
