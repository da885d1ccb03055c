#ifndef fuzz_connfuzz_h_included
#define fuzz_connfuzz_h_included

#include <deque>
#include <memory>
#include <utility>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

// A pool's interface without a routing table: posts go nowhere, timers are kept for the input to
// fire, server-object timers are refused.
class FuzzPoolInterface : public _CommInterface
{
public:
    void _post(_CommMsg& msg) override { msg.body._release(); }
    uint32_t _postTimer(_CommMsg& msg, int) override
    {
        if (timers.size() < maxTimers)
            timers.push_back(std::move(msg));
        return uint32_t(timers.size());
    }
    uint32_t _addServerTimer(uint32_t, CommMsgBody&, int) override { return 0; }
    bool _delServerTimer(uint32_t) override { return false; }
    const char* name() const override { return "fuzz"; }

    // The oldest kept timer message, taken out; false when none is kept.
    bool takeTimer(_CommMsg& msg)
    {
        if (timers.empty())
            return false;
        msg = std::move(timers.front());
        timers.pop_front();
        return true;
    }

private:
    static constexpr size_t maxTimers = 64;
    std::deque<_CommMsg> timers;
};

// A routed message from the input: type, priority, flags, then the body as a record.
inline _CommMsg fuzzMessage(FuzzInput& in)
{
    const uint8_t type = in.byte();
    const uint8_t priority = in.byte() % _CommMsg::numPriorities;
    const uint16_t flags = in.u16();
    CommMsgBody body = fuzzBodyOf(in.record());
    _CommMsg msg(type, priority, body);
    msg.flags = flags;
    return msg;
}

// Hands a pool the input's messages, or (a byte 0xFF) the oldest timer it asked for, one by one; a
// byte 0xFE hands the input to act instead (what the pool's owner does in between).
template <class Process, class Act>
void fuzzPoolMessages(FuzzInput& in, FuzzPoolInterface& inter, Process&& process, Act&& act)
{
    while (!in.empty()) {
        _CommMsg msg;
        const uint8_t op = in.byte();
        if (op == 0xFE) {
            act(in);
            continue;
        }
        if (op == 0xFF) {
            if (!inter.takeTimer(msg))
                continue;
        } else {
            msg = fuzzMessage(in);
        }
        process(msg);
    }
}

// As above, without owner actions: a byte 0xFE starts a message too.
template <class Process>
void fuzzPoolMessages(FuzzInput& in, FuzzPoolInterface& inter, Process&& process)
{
    fuzzPoolMessages(in, inter, process, [&](FuzzInput& input) {
        _CommMsg msg = fuzzMessage(input);
        process(msg);
    });
}

// Lets setup register what the input talks to, connects the pool (process takes its messages), then
// hands it the input with owner actions; refusals end the input.
template <class Process, class Setup, class Act>
void fuzzConnectedPool(FuzzInput& in, FuzzPoolInterface& inter, Process&& process, Setup&& setup, Act&& act)
{
    fuzzRun([&] {
        setup();
        _CommMsg up(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        process(up);
        fuzzPoolMessages(in, inter, process, act);
    });
}

#endif
