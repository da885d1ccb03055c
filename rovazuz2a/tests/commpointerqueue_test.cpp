#include "rovazuz2a/commpointerqueue.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"

namespace
{
struct Conn
{
    int id;
};

int lowestFreeFd()
{
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
}

// Builds the queue where its vizu ends are known: a pipe takes the two lowest free descriptors.
class CommPointerQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        readFd = lowestFreeFd();
        ASSERT_GE(readFd, 0);
        q = std::make_unique<CommPointerQueue<Conn>>();
        writeFd = readFd + 1;
    }

    // Bytes waiting in the vizu, read without taking them.
    std::string pendingBytes() const
    {
        std::string bytes;
        char buf[8];
        pollfd pfd = {readFd, POLLIN, 0};
        if (poll(&pfd, 1, 0) != 1)
            return bytes;
        const int copy = dup(readFd);
        // Reading through a duplicate consumes, so put the bytes back afterwards.
        const ssize_t n = read(copy, buf, sizeof buf);
        close(copy);
        if (n > 0)
        {
            bytes.assign(buf, static_cast<size_t>(n));
            EXPECT_EQ(write(writeFd, buf, static_cast<size_t>(n)), n);
        }
        return bytes;
    }

    std::unique_ptr<CommPointerQueue<Conn>> q;
    int readFd = -1;
    int writeFd = -1;
    Conn a{1}, b{2}, c{3};
};

TEST_F(CommPointerQueueTest, VizuEndsAreNonBlockingAndCloseOnExec)
{
    struct End
    {
        const char* name;
        int fd;
        int access;
    };
    const End ends[] = {{"read", readFd, O_RDONLY}, {"write", writeFd, O_WRONLY}};
    for (const End& end : ends)
    {
        SCOPED_TRACE(end.name);
        const int fl = fcntl(end.fd, F_GETFL);
        ASSERT_GE(fl, 0);
        EXPECT_EQ(fl & O_ACCMODE, end.access);
        EXPECT_TRUE(fl & O_NONBLOCK);
        EXPECT_TRUE(fcntl(end.fd, F_GETFD) & FD_CLOEXEC);
    }
}

TEST_F(CommPointerQueueTest, WaitOnEmptyQueueTimesOut)
{
    Conn* out = &c;
    EXPECT_EQ(q->wait(out, 0), 2);
    EXPECT_EQ(q->wait(out, 1), 2);
    EXPECT_EQ(out, &c);
}

TEST_F(CommPointerQueueTest, OneWakeUpByteWhileItemsAreQueued)
{
    // The byte appears with the first item and goes with the last.
    Conn* out = nullptr;
    q->push(&a);
    EXPECT_EQ(pendingBytes(), std::string(1, '\0'));
    q->push(&b);
    EXPECT_EQ(pendingBytes(), std::string(1, '\0'));
    ASSERT_EQ(q->wait(out, 0), 0);
    EXPECT_EQ(out, &a);
    EXPECT_EQ(pendingBytes(), std::string(1, '\0'));
    ASSERT_EQ(q->wait(out, 0), 0);
    EXPECT_EQ(out, &b);
    EXPECT_EQ(pendingBytes(), "");
    EXPECT_EQ(q->wait(out, 0), 2);
}

TEST_F(CommPointerQueueTest, ItemsComeOutInPushOrder)
{
    Conn* const pushed[] = {&a, &b, &a, &c};
    for (Conn* p : pushed)
        q->push(p);
    for (Conn* p : pushed)
    {
        Conn* out = nullptr;
        ASSERT_EQ(q->wait(out, -1), 0);
        EXPECT_EQ(out, p);
    }
    EXPECT_EQ(pendingBytes(), "");
}

TEST_F(CommPointerQueueTest, ShutdownIsFinal)
{
    q->push(&a);
    q->shutdown();
    q->push(&b);
    EXPECT_EQ(pendingBytes(), std::string("\0\xFF", 2));
    Conn* out = &c;
    for (int timeout : {0, -1, 0})
        EXPECT_EQ(q->wait(out, timeout), 1);
    EXPECT_EQ(out, &c);
    q->shutdown();
    EXPECT_EQ(q->wait(out, -1), 1);
}

TEST_F(CommPointerQueueTest, FailedWakeUpLeavesNothingQueued)
{
    // A write end that refuses writes: the push fails and must not keep a pointer the caller
    // believes was rejected.
    const int saved = dup(writeFd);
    const int ro = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(saved, 0);
    ASSERT_GE(ro, 0);
    ASSERT_EQ(dup2(ro, writeFd), writeFd);
    close(ro);
    std::string text;
    try
    {
        q->push(&a);
    }
    catch (const PSystemError& e)
    {
        text = e.message();
    }
    ASSERT_EQ(dup2(saved, writeFd), writeFd);
    close(saved);
    EXPECT_EQ(text, "Error writing to vizu: " + std::string(strerror(EBADF)) + " (9=0x9)");
    q->push(&b);
    Conn* out = nullptr;
    EXPECT_EQ(q->wait(out, 0), 0);
    EXPECT_EQ(out, &b);
    EXPECT_EQ(pendingBytes(), "");
}

TEST(CommPointerQueue, VizuCreationFailureIsReported)
{
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFreeFd());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::string text;
    try
    {
        CommPointerQueue<Conn> q;
    }
    catch (const PSystemError& e)
    {
        text = e.message();
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(text, "Unable to create vizu: " + std::string(strerror(EMFILE)) + " (24=0x18)");
}

TEST(CommPointerQueueThreads, ShutdownWakesWaiterWithoutTimeout)
{
    CommPointerQueue<Conn> q;
    int result = -1;
    std::thread waiter([&] {
        Conn* out = nullptr;
        result = q.wait(out, -1);
    });
    q.shutdown();
    waiter.join();
    EXPECT_EQ(result, 1);
    Conn a{1};
    q.push(&a);
    Conn* out = nullptr;
    EXPECT_EQ(q.wait(out, 0), 1);
}

TEST(CommPointerQueueThreads, WaiterGetsEveryItemOfEveryProducerInOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 500;
    std::vector<std::vector<Conn>> conns(producers);
    for (int p = 0; p < producers; ++p)
        for (int i = 0; i < perProducer; ++i)
            conns[p].push_back(Conn{p * perProducer + i});

    CommPointerQueue<Conn> q;
    Conn marker{-1};
    std::vector<Conn*> got;
    std::thread waiter([&] {
        // The marker comes last, after every producer has finished.
        Conn* out = nullptr;
        while (q.wait(out, -1) == 0 && out != &marker)
            got.push_back(out);
    });
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            for (Conn& conn : conns[p])
                q.push(&conn);
        });
    for (std::thread& t : threads)
        t.join();
    q.push(&marker);
    waiter.join();

    ASSERT_EQ(got.size(), static_cast<size_t>(producers * perProducer));
    std::vector<int> next(producers, 0);
    for (const Conn* conn : got)
    {
        const int p = conn->id / perProducer;
        EXPECT_EQ(conn->id % perProducer, next[p]++) << "producer " << p;
    }
}
}
