#ifndef rovazuz2a_tests_commtmlocaltest_h_included
#define rovazuz2a_tests_commtmlocaltest_h_included

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commtmlocal.h"

// What the local threads and their objects did, in order; waits are bounded and never sleep.
class LocalEvents
{
public:
    void add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        changed.notify_all();
    }
    // Waits until the event has happened n times in all.
    void waitFor(const std::string& event, int n = 1)
    {
        EXPECT_TRUE(happens(event, n, std::chrono::seconds(20))) << "never happened: " << event << " x" << n;
    }
    // Whether the event has happened n times in all within the limit.
    bool happens(const std::string& event, int n, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return std::count(events.begin(), events.end(), event) >= n; });
    }
    int count(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
};

// A server object driven by its init body (STRING tag, STRING mode, INT32 terminate refusals) and
// by command messages (type cmdType: STRING command, INT32 argument, INT32 argument). It answers
// the server end of a logical connection with the NULL guard's plain forms and echoes user
// messages as "<tag>:<text>".
class ScriptedObject : public CommServerObject
{
public:
    static constexpr uint8_t cmdType = 0x70;
    static constexpr uint32_t connId = 0x77;

    ScriptedObject(_CommInterface& inter, LocalEvents& events_) : CommServerObject(inter), events(events_) {}
    ~ScriptedObject() override { events.add("destroyed " + tag); }

    static CommMsgBody initBody(const char* tag, const char* mode = "", int refusals = 0)
    {
        CommMsgBody body;
        body.composeString(tag).composeString(mode).composeINT32(refusals);
        return body;
    }
    static _CommMsg command(const char* what, int32_t a = 0, int32_t b = 0)
    {
        CommMsgBody body;
        body.composeString(what).composeINT32(a).composeINT32(b);
        return _CommMsg(cmdType, 5, body);
    }

    void init(CommMsgBody& initMsg) override
    {
        const char* t;
        const char* m;
        CommMsgParser(initMsg).parseString(t).parseString(m).parseINT32(refusals);
        tag = t;
        mode = m;
        events.add("init " + tag);
        if (mode == "exit")
            exit();
        else if (mode == "throw")
            throw PError("init failed");
        else if (mode == "badpost")
            postShort(_COMM_MSGTYPE_CONNECT_REQUEST_ACCEPTED); // a body the routing table cannot read
        else if (mode == "timer") {
            CommMsgBody body;
            events.add("handle " + std::to_string(postTimerMessage(1, body, 10)));
        }
    }

    void processMessage(_CommMsg& msg) override
    {
        switch (msg.type) {
        case _COMM_MSGTYPE_PHYSICAL_CONNECT:
            events.add("connect " + tag);
            break;
        case _COMM_MSGTYPE_PHYSICAL_DISCONNECT:
            events.add("disconnect " + tag);
            if (mode == "exitondisconnect")
                exit();
            break;
        case _COMM_MSGTYPE_CONNECT_REQUEST:
            grant(msg);
            break;
        case _COMM_MSGTYPE_CONNECT_GUARD_REQUEST:
            guardGrant(msg);
            break;
        case _COMM_MSGTYPE_CONNECT_CLIENT_USERMSG:
            echo(msg);
            break;
        case cmdType:
            run(msg);
            break;
        default: {
            // "msg <type>" and, when there are, the two leading ids
            std::string line = "msg " + std::to_string(msg.type);
            if (msg.body._size() >= 8) {
                uint32_t first;
                uint32_t second;
                CommMsgParser(msg.body).parseUINT32(first).parseUINT32(second);
                line += " " + std::to_string(first) + "," + std::to_string(second);
            }
            events.add(line);
        }
        }
    }

    void processTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody&) override
    {
        events.add("timer " + std::to_string(msgId) + " handle " + std::to_string(handle));
    }

    void shutdown() override { events.add("shutdown " + tag); }
    bool terminated() override
    {
        events.add("terminated? " + tag);
        return refusals-- <= 0;
    }

private:
    void postShort(uint8_t type)
    {
        CommMsgBody body;
        body.composeUINT16(1);
        _CommMsg msg(type, 15, body);
        inter->_post(msg);
    }

    void run(_CommMsg& msg)
    {
        const char* what;
        int32_t a;
        int32_t b;
        CommMsgParser(msg.body).parseString(what).parseINT32(a).parseINT32(b);
        const std::string command = what;
        // Recorded once the command has run, thrown or not.
        struct Done
        {
            LocalEvents& events;
            std::string event;
            ~Done() { events.add(event); }
        } done{events, "cmd " + command + " " + tag};
        if (command == "exit")
            exit();
        else if (command == "exitthrow") {
            exit();
            throw PError("after exit");
        }
        else if (command == "throw")
            throw std::runtime_error("std failure");
        else if (command == "timer") {
            CommMsgBody body;
            events.add("handle " + std::to_string(postTimerMessage(static_cast<uint32_t>(a), body, b)));
        }
        else if (command == "cancel")
            events.add(std::string("cancel ") + (cancelTimerMessage(static_cast<uint32_t>(a)) ? "true" : "false"));
        else if (command == "pooltimer" || command == "othertimer") {
            CommMsgBody body;
            body.composeUINT32(9).composeUINT32(8);
            _CommMsg delayed(command == "pooltimer" ? _COMM_MSGTYPE_SRVCONNPOOL_TIMER_CONNECTION_EX : 0x60, 0, body);
            inter->_postTimer(delayed, b);
        }
        else if (command == "servertimer") { // an object timer filed as a delayed message
            CommMsgBody body;
            _CommMsg delayed(0, 255, body);
            delayed.recvId = static_cast<uint32_t>(a);
            events.add("handle " + std::to_string(inter->_postTimer(delayed, b)));
        }
        else if (command == "self") {
            _CommMsg own = ScriptedObject::command("noop");
            inter->postToApplication(own);
        }
        else if (command == "queries")
            events.add("queries " + std::to_string(getInQueueSize()) + " " + std::to_string(getReservedQuery()));
    }

    // The routing table's request: UINT32 its id, then the names and lists.
    void grant(_CommMsg& msg)
    {
        uint32_t peer;
        CommMsgParser(msg.body).parseUINT32(peer);
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(connId).composeBYTE(6).composeString("NULL");
        _CommMsg reply(_COMM_MSGTYPE_CONNECT_REQUEST_GRANTED, 6, body);
        inter->_post(reply);
    }
    void guardGrant(_CommMsg& msg)
    {
        uint32_t self;
        uint32_t session;
        CommMsgParser(msg.body).parseUINT32(self).parseUINT32(peer).parseUINT32(session);
        sessionId = session;
        CommMsgBody body;
        body.composeUINT32(peer).composeUINT32(connId).composeUINT32(session).composeBYTE(6);
        _CommMsg reply(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST_GRANTED, 6, body);
        inter->_post(reply);
    }
    void echo(_CommMsg& msg)
    {
        uint32_t self;
        uint32_t from;
        uint32_t session;
        const char* text;
        CommMsgParser(msg.body).parseUINT32(self).parseUINT32(from).parseUINT32(session).parseString(text);
        CommMsgBody body;
        body.composeUINT32(from).composeUINT32(connId).composeUINT32(session).composeString((tag + ":" + text).c_str());
        _CommMsg reply(_COMM_MSGTYPE_CONNECT_SERVER_USERMSG, 6, body);
        inter->_post(reply);
    }

    LocalEvents& events;
    std::string tag;
    std::string mode;
    int32_t refusals = 0;
    uint32_t peer = 0;
    uint32_t sessionId = 0;
};

class ScriptedFactory : public CommServerObjectFactory
{
public:
    explicit ScriptedFactory(LocalEvents& events_) : events(events_) {}
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        ++created;
        return std::make_unique<ScriptedObject>(inter, events);
    }

    LocalEvents& events;
    std::atomic<int> created{0};
};

// The local manager with what tests need to see: its thread ends and the last channel id, the
// termination pauses recorded instead of slept, and the threads joined.
class TestLocalManager : public CommLocalThreadManager
{
public:
    TestLocalManager(CommRoutingTable& table, LocalEvents& events_) : CommLocalThreadManager(table), events(events_) {}

    bool releaseObjectSlot(int threadNumber) override
    {
        const bool ended = CommLocalThreadManager::releaseObjectSlot(threadNumber);
        events.add("released " + std::to_string(threadNumber));
        if (ended)
            events.add("thread ended " + std::to_string(threadNumber));
        return ended;
    }
    uint32_t lastChannel()
    {
        PLock lock(cs);
        return lastChannelId;
    }
    // Waits for every thread, running or retired, to leave run().
    void joinAll()
    {
        std::vector<PThread*> all;
        {
            PLock lock(cs);
            for (const _ThreadEntry& entry : threads) {
                if (entry.thread)
                    all.push_back(entry.thread.get());
            }
            for (const auto& thread : retiredThreads)
                all.push_back(thread.get());
        }
        for (PThread* thread : all)
            thread->join();
    }
    // Hands a message to the object of that thread and slot as the routing table would.
    void deliver(int thread, int slot, uint32_t channelId, _CommMsg msg)
    {
        _CommPhysicalConnection phys = at(thread, slot, channelId);
        postMessage(phys, msg);
    }
    void forceDisconnectOf(int thread, int slot, uint32_t channelId)
    {
        _CommPhysicalConnection phys = at(thread, slot, channelId);
        forceDisconnect(phys);
    }

    std::vector<int> pauses;

protected:
    void pauseBeforeTerminationCheck(int ms) override { pauses.push_back(ms); }

    // A link record as the routing table keeps it for an object's link.
    static _CommPhysicalConnection at(int thread, int slot, uint32_t channelId)
    {
        _CommPhysicalConnection phys;
        phys.thread = thread;
        phys.slot = slot;
        phys.channelId = channelId;
        return phys;
    }

private:
    LocalEvents& events;
};

// The application side of an in-process link: what the routing table delivers to it is queued
// for the test to take.
class ClientLink : public CommThreadManager
{
public:
    explicit ClientLink(CommRoutingTable& table) : CommThreadManager(table, flagOwnDelivery) { setName("client"); }

    void deliverMessage(_CommPhysicalConnection&, _CommMsg& msg) override { inbox.push(msg); }
    void deliverMessageLocked(_CommPhysicalConnection&, _CommMsg& msg) override { inbox.push(msg); }
    void forceDisconnect(_CommPhysicalConnection&) override {}

    // The next message (bounded wait); fails the test when none comes.
    _CommMsg take()
    {
        _CommMsg msg;
        EXPECT_EQ(inbox.waitPop(msg, 20000), 0) << "no message for the client";
        return msg;
    }

    CommMsgQueue inbox;
};

#endif
