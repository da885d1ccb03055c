#ifndef rovazuz2a_commvirtualcommunicator_h_included
#define rovazuz2a_commvirtualcommunicator_h_included

#include <cstddef>
#include <cstdint>
#include <utility>

// Counts of a link completion: (bytes read, bytes written).
using _CommCompletion = std::pair<uint64_t, uint64_t>;

// The byte channel of one connection (a socket slot, a TLS session, a virtual channel), driven by
// the one thread that owns the connection.
class _CommVirtualCommunicator
{
public:
    // The bytes written or read at once, 1 to n; 0 keeps the request, which then finishes on the
    // link's event. The buffer must stay valid until then.
    virtual size_t writeIncomplete(const uint8_t* data, size_t n) = 0;
    virtual size_t readIncomplete(uint8_t* buffer, size_t n) = 0;
    // Finish the pending request that the link's write or read event belongs to.
    virtual _CommCompletion asyncWriteOk() = 0;
    virtual _CommCompletion asyncReadOk() = 0;
    virtual ~_CommVirtualCommunicator() = default;
};

#endif
