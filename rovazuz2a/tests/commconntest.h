#ifndef rovazuz2a_tests_commconntest_h_included
#define rovazuz2a_tests_commconntest_h_included

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvobject.h"

// What the tests of both ends of a logical connection share.

// An interface that keeps what the pool posts, in order, for the test to take.
template <class Interface>
class PostRecordingInterface : public Interface
{
public:
    void _post(_CommMsg& msg) override { posted.push_back(std::move(msg)); }

    // The oldest posted message; fails the test when there is none.
    _CommMsg take()
    {
        _CommMsg msg;
        EXPECT_FALSE(posted.empty()) << "nothing posted";
        if (!posted.empty()) {
            msg = std::move(posted.front());
            posted.pop_front();
        }
        return msg;
    }

    std::deque<_CommMsg> posted;
};

// A message as the other end sends it through the routing table: the UINT32 values, then more.
inline _CommMsg routedMsg(uint8_t type, std::initializer_list<uint32_t> ids, const CommMsgBody& more, uint16_t flags,
                          uint8_t priority)
{
    CommMsgBody body;
    for (uint32_t id : ids)
        body.composeUINT32(id);
    body.appendContent(more);
    _CommMsg msg(type, priority, body);
    msg.flags = flags;
    return msg;
}

// The leading UINT32 values of a body.
inline std::vector<uint32_t> leadingIds(const _CommMsg& msg, int n)
{
    std::vector<uint32_t> ids(n);
    CommMsgParser parser(msg.body);
    for (uint32_t& id : ids)
        parser.parseUINT32(id);
    return ids;
}

// Makes the test's server objects of one class, each on its interface and with the same argument.
template <class Object, class Arg>
class TestObjectFactory : public CommServerObjectFactory
{
public:
    explicit TestObjectFactory(Arg& arg_) : arg(arg_) {}
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<Object>(inter, arg);
    }

private:
    Arg& arg;
};

#endif
