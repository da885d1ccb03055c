#include "plib/pnamedmutex.h"

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/pipctestutil.h"

namespace
{
class NamedMutex : public testing::Test
{
protected:
    ~NamedMutex() override { sem_unlink(name.c_str()); }

    // A name no other test process uses.
    static std::string uniqueName()
    {
        static std::atomic<int> counter{0};
        return "/kestrune-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    }

    // The semaphore's value as another opener sees it; -1 when it does not exist.
    int value() const
    {
        sem_t* s = sem_open(name.c_str(), 0);
        if (s == SEM_FAILED)
            return -1;
        int v = -1;
        sem_getvalue(s, &v);
        sem_close(s);
        return v;
    }

    std::string name = uniqueName();
};

TEST_F(NamedMutex, HoldsOffAnotherProcess)
{
    PNamedMutex mutex;
    mutex.create(name.c_str());
    mutex.lock();
    int entered[2];
    ASSERT_EQ(pipe(entered), 0);
    pid_t child = forkChild([&] {
        PNamedMutex other;
        other.open(name.c_str());
        other.lock();
        return write(entered[1], "x", 1) == 1 ? 0 : 1;
    });
    ASSERT_TRUE(waitUntilBlockedIn(child, child, {202}));
    pollfd pfd = {entered[0], POLLIN, 0};
    EXPECT_EQ(poll(&pfd, 1, 0), 0);

    mutex.unlock();
    char byte = 0;
    EXPECT_EQ(read(entered[0], &byte, 1), 1);
    EXPECT_EQ(exitCode(child), 0);
    EXPECT_EQ(value(), 0); // the child ended holding it: nobody owns a named mutex
    close(entered[0]);
    close(entered[1]);
}

TEST_F(NamedMutex, AFailedWaitRaisesAndAnInterruptedOneWaitsOn)
{
    struct Row
    {
        const char* name;
        int (*wait)(sem_t*);
        const char* error; // "" when the lock is taken
    };
    static int calls;
    const Row rows[] = {
        {"Failed",
         [](sem_t*) {
             errno = EINVAL;
             return -1;
         },
         "Unable to lock mutex: Invalid argument (22=0x16)"},
        {"Interrupted",
         [](sem_t* s) {
             if (++calls == 1) {
                 errno = EINTR;
                 return -1;
             }
             return sem_wait(s);
         },
         ""},
    };
    PNamedMutex mutex;
    mutex.create(name.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls = 0;
        PNamedMutex::semWait = row.wait;
        EXPECT_EQ(errorOf([&] { mutex.lock(); }), row.error);
        PNamedMutex::semWait = sem_wait;
        if (!*row.error) {
            EXPECT_EQ(value(), 0);
            mutex.unlock();
        }
        EXPECT_EQ(value(), 1);
    }
}

TEST_F(NamedMutex, CreateReplacesAStaleSemaphore)
{
    sem_t* stale = sem_open(name.c_str(), O_CREAT, 0666, 0);
    ASSERT_NE(stale, SEM_FAILED);
    sem_close(stale);
    PNamedMutex mutex;
    mutex.create(name.c_str());
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(fileMode("/dev/shm/sem." + name.substr(1)) & 0777, 0600u);
}

struct HandleOpenedRow
{
    const char* name;
    std::function<void(PNamedMutex&, const char*)> second;
    const char* text;
};

const HandleOpenedRow handleOpenedRows[] = {
    {"CreateTwice", [](PNamedMutex& m, const char* n) { m.create(n); }, "Unable to create mutex "},
    {"OpenAfterCreate", [](PNamedMutex& m, const char* n) { m.open(n); }, "Unable to open mutex "},
};

class NamedMutexHandleOpened : public NamedMutex, public testing::WithParamInterface<HandleOpenedRow>
{
};

TEST_P(NamedMutexHandleOpened, FailsAndKeepsTheFirst)
{
    PNamedMutex mutex;
    mutex.create(name.c_str());
    mutex.lock();
    EXPECT_EQ(errorOf([&] { GetParam().second(mutex, name.c_str()); }),
              GetParam().text + name + ": Handle is opened");
    EXPECT_EQ(value(), 0);
    mutex.unlock();
    EXPECT_EQ(value(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedMutexHandleOpened, testing::ValuesIn(handleOpenedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedMutex, OpenOfAMissingNameFails)
{
    PNamedMutex mutex;
    EXPECT_EQ(errorOf([&] { mutex.open(name.c_str()); }),
              "Unable to open mutex " + name + ": No such file or directory (2=0x2)");
    EXPECT_THROW(mutex.lock(), PAssert);
    EXPECT_THROW(mutex.unlock(), PAssert);
}

TEST_F(NamedMutex, OnlyTheCreatorRemovesTheName)
{
    PNamedMutex creator, opener;
    creator.create(name.c_str());
    opener.open(name.c_str());
    opener.close();
    EXPECT_EQ(value(), 1);
    creator.close();
    EXPECT_EQ(value(), -1);
    EXPECT_THROW(creator.lock(), PAssert);
}
}
