#ifndef commextlib__commextthreadcomm_h_included
#define commextlib__commextthreadcomm_h_included

#include <cstdint>
#include <memory>

#include "commextlib/_commexthttp.h"
#include "commextlib/_commextthreadmanager.h"
#include "plib/pblock.h"
#include "plib/pmultisocketrw.h"
#include "plib/pstring.h"
#include "rovazuz2a/_commtmrw.h"
#include "rovazuz2a/commcommunicator.h"

// A communicator thread: one poll over its queue's vizu and up to 31 sockets. On each socket it
// reads whole HTTP messages (framed by Content-Length, chunked encoding or the peer's close),
// stores each in the connection, writes the connection's request block when asked, and reports
// every event through the manager. Conn is the connection class, Msg the head it parses.
template <class Conn, class Msg>
class _CommExtThreadComm : public _CommExtManagableThread
{
public:
    static constexpr uint32_t slotFailedCode = 0xF003;
    static constexpr uint32_t forcedCode = 0xFFFFFFFF;
    static constexpr size_t readPiece = 2000;

    _CommExtThreadComm(CommExtThreadManager& mgr_, int threadIndex_, const CommExtHttpLimits& limits_)
        : _CommExtManagableThread(mgr_, threadIndex_), limits(limits_)
    {
    }
    void run() override;

private:
    class _Loop;
    const CommExtHttpLimits limits;
};

#endif
