#include "plib/psharedmemory.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/tests/pipctestutil.h"
#include "plib/tests/plogtestutil.h"

namespace
{
class SharedMemory : public testing::Test
{
protected:
    // The segment now found under the key of path's key file; -1 when none.
    int segmentAt(const std::string& keyFile) const
    {
        key_t key = ftok(keyFile.c_str(), 1);
        return key == -1 ? -1 : shmget(key, 0, 0);
    }

    static shmid_ds describe(int segment)
    {
        shmid_ds ds = {};
        EXPECT_EQ(shmctl(segment, IPC_STAT, &ds), 0);
        return ds;
    }

    static bool exists(int segment)
    {
        shmid_ds ds;
        return shmctl(segment, IPC_STAT, &ds) == 0;
    }

    // A segment of another user under keyFile's key, made by a child that gives up the superuser.
    int foreignSegmentAt(const std::string& keyFile) const
    {
        key_t key = ftok(keyFile.c_str(), 1);
        pid_t child = forkChild([&] {
            if (setgid(otherUser) != 0 || setuid(otherUser) != 0)
                return 1;
            return shmget(key, 4096, IPC_CREAT | IPC_EXCL | 0666) >= 0 ? 0 : 2;
        });
        EXPECT_EQ(exitCode(child), 0);
        return shmget(key, 0, 0);
    }

    LogTestDir dir;
    std::string path = dir.path("sharedMemory0");
};

TEST_F(SharedMemory, CreatorAndOpenerShareBytes)
{
    PSharedMemory creator;
    char* bytes = static_cast<char*>(creator.create(4096, path.c_str()));
    strcpy(bytes, "hello");
    pid_t child = forkChild([&] {
        PSharedMemory opener;
        char* seen = static_cast<char*>(opener.open(path.c_str()));
        if (strcmp(seen, "hello") != 0)
            return 1;
        strcpy(seen + 100, "reply");
        return 0;
    });
    EXPECT_EQ(exitCode(child), 0);
    EXPECT_STREQ(bytes + 100, "reply");

    EXPECT_EQ(fileMode(path), S_IFREG | 0600);
    shmid_ds ds = describe(segmentAt(path));
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
    EXPECT_EQ(ds.shm_segsz, 4096u);
}

TEST_F(SharedMemory, StaleSegmentOfACreatorThatNeverClosedIsReplaced)
{
    pid_t child = forkChild([&] {
        PSharedMemory* neverClosed = new PSharedMemory;
        neverClosed->create(4096, path.c_str());
        return 0;
    });
    ASSERT_EQ(exitCode(child), 0);
    int stale = segmentAt(path);
    ASSERT_GE(stale, 0);

    PSharedMemory creator;
    creator.create(8192, path.c_str());
    EXPECT_FALSE(exists(stale));
    EXPECT_EQ(describe(segmentAt(path)).shm_segsz, 8192u);
}

TEST_F(SharedMemory, AnotherUsersSegmentIsNeitherOpenedNorRemoved)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a segment of another user";
    writeFile(path, "");
    struct Remover
    {
        int segment;
        ~Remover() { shmctl(segment, IPC_RMID, nullptr); }
    } foreign{foreignSegmentAt(path)};
    ASSERT_GE(foreign.segment, 0);

    PSharedMemory opener;
    EXPECT_EQ(errorOf([&] { opener.open(path.c_str()); }),
              "Unable to open file mapping " + path + ": Operation not permitted (1=0x1)");
    PSharedMemory creator;
    std::string failure = errorOf([&] { creator.create(4096, path.c_str()); });
    if (!failure.empty()) { // the new key file got the old one's key
        EXPECT_EQ(failure, "Unable to delete file mapping " + path + ": Operation not permitted (1=0x1)");
    }
    EXPECT_TRUE(exists(foreign.segment));
}

TEST_F(SharedMemory, AnotherUsersKeyFileIsLeftAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to make a file of another user";
    writeFile(path, "theirs");
    ASSERT_EQ(chown(path.c_str(), otherUser, otherUser), 0);
    PSharedMemory creator;
    EXPECT_EQ(errorOf([&] { creator.create(4096, path.c_str()); }),
              "Unable to create key_t file " + path + ": File exists (17=0x11)");
    EXPECT_EQ(readFile(path), "theirs");
}

struct HandleOpenedRow
{
    const char* name;
    std::function<void(PSharedMemory&, const std::string&)> second;
    const char* text;
};

const HandleOpenedRow handleOpenedRows[] = {
    {"CreateTwice", [](PSharedMemory& m, const std::string& p) { m.create(64, p.c_str()); }, "Unable to create file mapping "},
    {"OpenAfterCreate", [](PSharedMemory& m, const std::string& p) { m.open(p.c_str()); }, "Unable to open file mapping "},
};

class SharedMemoryHandleOpened : public SharedMemory, public testing::WithParamInterface<HandleOpenedRow>
{
};

TEST_P(SharedMemoryHandleOpened, FailsAndKeepsTheFirst)
{
    PSharedMemory memory;
    char* bytes = static_cast<char*>(memory.create(4096, path.c_str()));
    strcpy(bytes, "first");
    std::string other = dir.path("sharedMemory1");
    EXPECT_EQ(errorOf([&] { GetParam().second(memory, other); }), GetParam().text + other + ": Handle is opened");
    EXPECT_EQ(fileMode(other), 0u);
    EXPECT_STREQ(bytes, "first");
    EXPECT_GE(segmentAt(path), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedMemoryHandleOpened, testing::ValuesIn(handleOpenedRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenFailureRow
{
    const char* name;
    bool makeKeyFile;
    const char* text;
};

const OpenFailureRow openFailureRows[] = {
    {"NoKeyFile", false, "Unable to open key_t "},
    {"NoSegment", true, "Unable to open file mapping "},
};

class SharedMemoryOpenFailure : public SharedMemory, public testing::WithParamInterface<OpenFailureRow>
{
};

TEST_P(SharedMemoryOpenFailure, RaisesWithTheSystemsError)
{
    if (GetParam().makeKeyFile)
        writeFile(path, "");
    PSharedMemory opener;
    EXPECT_EQ(errorOf([&] { opener.open(path.c_str()); }),
              GetParam().text + path + ": No such file or directory (2=0x2)");
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedMemoryOpenFailure, testing::ValuesIn(openFailureRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedMemory, OnlyTheCreatorRemovesSegmentAndKeyFile)
{
    PSharedMemory creator, opener;
    creator.create(4096, path.c_str());
    int segment = segmentAt(path);
    opener.open(path.c_str());
    opener.close();
    EXPECT_TRUE(exists(segment));
    EXPECT_EQ(fileMode(path), S_IFREG | 0600);
    creator.close();
    EXPECT_FALSE(exists(segment));
    EXPECT_EQ(fileMode(path), 0u);
}
}
