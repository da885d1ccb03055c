#include "commextlib/commextmultithreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
// What the handlers saw; waits are bounded and never sleep.
class Seen
{
public:
    void add(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(what);
        changed.notify_all();
    }
    bool waitCount(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return items.size() >= n; });
    }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return items;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> items;
};

// Per-thread data that names its thread and counts its deletion.
class Named : public CommExtObject
{
public:
    Named(std::string name_, int& deleted_) : name(std::move(name_)), deleted(deleted_) {}
    ~Named() override { ++deleted; }

    std::string name;
    int& deleted;
};

// Handles item ids by what they ask: 1 PError, 2 standard exception, 3 anything else, else it
// records "<id>:<body text>:<param>@<thread data name>".
class Worker : public CommExtMultithreads
{
public:
    explicit Worker(Seen& seen_, _CommInterface* inter = nullptr) : CommExtMultithreads(inter), seen(seen_) {}

    void processMessage(uint32_t msgId, CommMsgBody& body, uint32_t param, CommExtObject* threadData) override
    {
        switch (msgId) {
        case 1:
            throw PError("bad item");
        case 2:
            throw std::runtime_error("std bad item");
        case 3:
            throw 3;
        }
        const char* text;
        CommMsgParser(body).parseString(text);
        const Named* named = static_cast<Named*>(threadData);
        seen.add(std::to_string(msgId) + ":" + text + ":" + std::to_string(param) + "@" +
                 (named ? named->name : std::string("-")));
    }

    void postText(uint32_t msgId, const char* text, uint32_t param)
    {
        CommMsgBody body;
        body.composeString(text);
        post(msgId, body, param);
    }

private:
    Seen& seen;
};

class CommExtMultithreadsTest : public ::testing::Test
{
protected:
    void startThreads(int n)
    {
        for (int i = 0; i < n; ++i) {
            threads.push_back(std::make_unique<CommExtMultithreadsThread>(
                worker, std::make_unique<Named>("w" + std::to_string(i), dataDeleted)));
            threads.back()->start();
        }
    }
    void joinThreads()
    {
        for (auto& thread : threads)
            thread->join();
    }
    void TearDown() override
    {
        worker.close();
        joinThreads();
    }

    CommLogCapture log;
    Seen seen;
    Worker worker{seen};
    int dataDeleted = 0;
    std::vector<std::unique_ptr<CommExtMultithreadsThread>> threads;
};

TEST_F(CommExtMultithreadsTest, EveryThreadEndsWhenTheQueueCloses)
{
    startThreads(3);
    worker.postText(10, "a", 1);
    ASSERT_TRUE(seen.waitCount(1));
    worker.close();
    joinThreads();
    EXPECT_EQ(log.count("CommExtMultithreadsThread: thread started"), 3);
    EXPECT_EQ(log.count("CommExtMultithreadsThread: thread finished"), 3);
}

TEST_F(CommExtMultithreadsTest, ItemsStillQueuedAtCloseAreNotProcessed)
{
    for (uint32_t id = 10; id < 15; ++id)
        worker.postText(id, "left", 0);
    worker.close();
    startThreads(3);
    joinThreads();
    EXPECT_EQ(log.count("CommExtMultithreadsThread: thread finished"), 3);
    EXPECT_TRUE(seen.all().empty());
}

TEST_F(CommExtMultithreadsTest, ItemPostedAfterCloseIsDroppedAndTheCallersBodyEmptied)
{
    worker.close();
    CommMsgBody body;
    body.composeString("late");
    worker.post(10, body, 0);
    EXPECT_EQ(body._size(), 0u);
    startThreads(1);
    joinThreads();
    EXPECT_TRUE(seen.all().empty());
}

TEST_F(CommExtMultithreadsTest, PostTakesTheBodyOverAndTheHandlerGetsIdParameterAndThreadData)
{
    CommMsgBody body;
    body.composeString("payload");
    worker.post(42, body, 7);
    EXPECT_EQ(body._size(), 0u);
    startThreads(1);
    ASSERT_TRUE(seen.waitCount(1));
    EXPECT_EQ(seen.all(), (std::vector<std::string>{"42:payload:7@w0"}));
}

TEST_F(CommExtMultithreadsTest, ThrowingHandlerCostsOnlyItsItem)
{
    for (uint32_t id : {1u, 2u, 3u})
        worker.postText(id, "x", 0);
    worker.postText(20, "after", 5);
    startThreads(1);
    ASSERT_TRUE(seen.waitCount(1));
    worker.close();
    joinThreads();
    EXPECT_EQ(seen.all(), (std::vector<std::string>{"20:after:5@w0"}));
    EXPECT_EQ(log.count("PError caught/ignored in CommExtMultithreadsThread::run() : bad item"), 1);
    EXPECT_EQ(log.count("STD exception caught/ignored in CommExtMultithreadsThread::run(): std bad item"), 1);
    EXPECT_EQ(log.count("... caught/ignored in CommExtMultithreadsThread::run()"), 1);
}

TEST_F(CommExtMultithreadsTest, ItemsAreTakenInQueueOrder)
{
    for (uint32_t id = 10; id < 30; ++id)
        worker.postText(id, "n", 0);
    startThreads(1);
    ASSERT_TRUE(seen.waitCount(20));
    std::vector<std::string> expected;
    for (uint32_t id = 10; id < 30; ++id)
        expected.push_back(std::to_string(id) + ":n:0@w0");
    EXPECT_EQ(seen.all(), expected);
}

TEST_F(CommExtMultithreadsTest, ThreadDataIsDeletedWithItsThread)
{
    startThreads(2);
    worker.close();
    joinThreads();
    threads.clear();
    EXPECT_EQ(dataDeleted, 2);
}

TEST_F(CommExtMultithreadsTest, ManyItemsOverSeveralThreadsAreEachHandledOnce)
{
    constexpr uint32_t items = 500;
    startThreads(4);
    std::thread poster([this] {
        for (uint32_t id = 100; id < 100 + items; ++id)
            worker.postText(id, "m", id);
    });
    for (uint32_t id = 100 + items; id < 100 + 2 * items; ++id)
        worker.postText(id, "m", id);
    poster.join();
    ASSERT_TRUE(seen.waitCount(2 * items));
    std::vector<std::string> handled = seen.all();
    EXPECT_EQ(handled.size(), 2 * items);
    std::vector<bool> once(2 * items, false);
    for (const std::string& item : handled) {
        const uint32_t id = static_cast<uint32_t>(std::stoul(item)) - 100;
        ASSERT_LT(id, 2 * items);
        EXPECT_FALSE(once[id]) << item;
        once[id] = true;
    }
}

// A server object whose workers reply into its own message stream.
class ReplyingObject : public CommServerObject, public CommExtMultithreads
{
public:
    ReplyingObject(_CommInterface& inter, Seen& seen_)
        : CommServerObject(inter), CommExtMultithreads(&inter), seen(seen_), thread(*this, nullptr)
    {
    }
    ~ReplyingObject() override
    {
        close();
        thread.join();
    }

    void init(CommMsgBody&) override
    {
        objectThread = std::this_thread::get_id();
        thread.start();
    }
    void processMessage(_CommMsg& msg) override
    {
        if (msg.type != workItemType)
            return;
        const char* text;
        CommMsgParser(msg.body).parseString(text);
        const bool onObjectThread = std::this_thread::get_id() == objectThread;
        seen.add("reply " + std::to_string(msg.recvId) + ":" + text + ":" + std::to_string(msg.sendId) +
                 (onObjectThread ? " on the object's thread" : " elsewhere"));
    }
    // A worker thread: answers with the id plus one and the body's text doubled.
    void processMessage(uint32_t msgId, CommMsgBody& body, uint32_t param, CommExtObject*) override
    {
        const char* text;
        CommMsgParser(body).parseString(text);
        const std::string doubled = std::string(text) + text;
        CommMsgBody reply;
        reply.composeString(doubled.c_str());
        postReply(msgId + 1, reply, param);
        seen.add(reply._size() == 0 ? "reply body taken" : "reply body kept");
    }

private:
    Seen& seen;
    CommExtMultithreadsThread thread;
    std::thread::id objectThread;
};

class ReplyingFactory : public CommServerObjectFactory
{
public:
    explicit ReplyingFactory(Seen& seen_) : seen(seen_) {}
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        auto object = std::make_unique<ReplyingObject>(inter, seen);
        created = object.get();
        seen.add("created");
        return object;
    }

    ReplyingObject* created = nullptr;

private:
    Seen& seen;
};

TEST(CommExtMultithreadsReply, ReplyReachesTheServerObjectsProcessMessageOnItsOwnThread)
{
    CommLogCapture log;
    Seen seen;
    CommRoutingTable table;
    CommLocalThreadManager manager(table);
    ReplyingFactory factory(seen);
    table.start();
    manager.registerFactory("worker", factory, 1);
    ASSERT_TRUE(manager.createObject("worker", "workerObject"));
    ASSERT_TRUE(seen.waitCount(1));
    CommMsgBody body;
    body.composeString("ab");
    factory.created->post(30, body, 9);
    ASSERT_TRUE(seen.waitCount(3));
    table.shutdown();
    EXPECT_TRUE(table.waitUntilTerminated(20));
    const std::vector<std::string> all = seen.all();
    EXPECT_EQ(std::count(all.begin(), all.end(), "reply 31:abab:9 on the object's thread"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "reply body taken"), 1);
}
} // namespace
