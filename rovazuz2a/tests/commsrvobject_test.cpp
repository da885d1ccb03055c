#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
class NoInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg&) override { ++posted; }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }

    int posted = 0;
};

enum class Call { init, process, timer, shutdown, terminated };
enum class Raise { nothing, perror, standard, other };

// Runs the hook inside whichever operation is called; asks to exit first when told to.
class HookObject : public CommServerObject
{
public:
    HookObject(_CommInterface& inter, Raise raise_, bool exitFirst_, bool done_)
        : CommServerObject(inter), raise(raise_), exitFirst(exitFirst_), done(done_)
    {
    }

    void init(CommMsgBody&) override { hook(); }
    void processMessage(_CommMsg&) override { hook(); }
    void processTimerMessage(uint32_t, uint32_t, CommMsgBody&) override { hook(); }
    void shutdown() override { hook(); }
    bool terminated() override
    {
        hook();
        return done;
    }

private:
    void hook()
    {
        if (exitFirst)
            exit();
        switch (raise) {
        case Raise::nothing:
            return;
        case Raise::perror:
            throw PError("boom");
        case Raise::standard:
            throw std::runtime_error("std boom");
        case Raise::other:
            throw 42;
        }
    }

    Raise raise;
    bool exitFirst;
    bool done;
};

class PlainObject : public CommServerObject
{
public:
    using CommServerObject::CommServerObject;
    void processMessage(_CommMsg&) override {}
};

TEST(CommServerObject, GuardedCallsLogWhatTheObjectThrowsAndTellWhetherToDestroyIt)
{
    struct Row
    {
        const char* name;
        Call call;
        Raise raise;
        bool exitFirst;
        bool done; // terminated()'s own answer
        bool result;
        const char* line; // null: nothing logged
    };
    const Row rows[] = {
        {"init ok", Call::init, Raise::nothing, false, false, false, nullptr},
        {"init exits", Call::init, Raise::nothing, true, false, true, nullptr},
        {"init PError", Call::init, Raise::perror, false, false, true,
         "PError caught/object will be destroyed in ServerObject::init(): boom"},
        {"init std", Call::init, Raise::standard, false, false, true,
         "... caught/object will be destroyed in ServerObject::init()"},
        {"process ok", Call::process, Raise::nothing, false, false, false, nullptr},
        {"process exit then PError", Call::process, Raise::perror, true, false, true,
         "PError caught/ignored in ServerObject::processMessage( 1E ): boom"},
        {"process other", Call::process, Raise::other, false, false, false,
         "... caught/ignored in ServerObject::processMessage( 1E )"},
        {"timer exits", Call::timer, Raise::nothing, true, false, true, nullptr},
        {"timer PError", Call::timer, Raise::perror, false, false, false,
         "PError caught/ignored in ServerObject::processTimerMessage( 2A ): boom"},
        {"timer exit then std", Call::timer, Raise::standard, true, false, true,
         "... caught/ignored in ServerObject::processTimerMessage( 2A )"},
        {"shutdown PError", Call::shutdown, Raise::perror, false, false, false,
         "PError caught in ServerObject::shutdown(): boom"},
        {"shutdown other", Call::shutdown, Raise::other, false, false, false, "... caught in ServerObject::shutdown()"},
        {"terminated no", Call::terminated, Raise::nothing, false, false, false, nullptr},
        {"terminated yes", Call::terminated, Raise::nothing, false, true, true, nullptr},
        {"terminated PError", Call::terminated, Raise::perror, false, false, true,
         "PError caught in ServerObject::terminated(): boom"},
        {"terminated std", Call::terminated, Raise::standard, false, false, true,
         "... caught in ServerObject::terminated()"},
    };
    NoInterface inter;
    for (const Row& row : rows) {
        CommLogCapture log;
        HookObject object(inter, row.raise, row.exitFirst, row.done);
        CommMsgBody body;
        _CommMsg msg(0x1E, 5);
        bool result = false;
        switch (row.call) {
        case Call::init:
            result = object._safeInit(body);
            break;
        case Call::process:
            result = object._safeProcessMessage(msg);
            break;
        case Call::timer:
            result = object._safeProcessTimerMessage(7, 0x2A, body);
            break;
        case Call::shutdown:
            object._safeShutdown();
            break;
        case Call::terminated:
            result = object._safeTerminated();
            break;
        }
        EXPECT_EQ(result, row.result) << row.name;
        if (row.line) {
            EXPECT_EQ(log.count(row.line), 1) << row.name;
        }
        else {
            EXPECT_FALSE(log.contains("caught")) << row.name;
        }
    }
}

// An object as the application builds them: every message goes to its connection pool.
class PoolObject : public CommServerObject
{
public:
    explicit PoolObject(_CommInterface& inter) : CommServerObject(inter), pool(inter) {}
    void processMessage(_CommMsg& msg) override { pool._processMessage(msg); }

private:
    CommServerConnectionPool pool;
};

TEST(CommServerObject, MessageOfATypeThePoolDoesNotKnowIsIgnored)
{
    CommLogCapture log;
    NoInterface inter;
    PoolObject object(inter);
    _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 255);
    EXPECT_FALSE(object._safeProcessMessage(connect));
    const int posted = inter.posted;
    CommMsgBody body;
    body.composeUINT32(1).composeUINT32(2).composeString("x");
    _CommMsg unknown(0x77, 5, body);
    EXPECT_FALSE(object._safeProcessMessage(unknown));
    EXPECT_EQ(inter.posted, posted);
    EXPECT_FALSE(log.contains("caught"));
}

TEST(CommServerObject, DefaultOperationsDoNothingAndTerminateAtOnce)
{
    NoInterface inter;
    PlainObject object(inter);
    CommMsgBody body;
    EXPECT_FALSE(object._safeInit(body));
    EXPECT_FALSE(object._safeProcessTimerMessage(1, 2, body));
    object._safeShutdown();
    EXPECT_TRUE(object._safeTerminated());
}
} // namespace
