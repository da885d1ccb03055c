#include "rovazuz2a/commsharedmem.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "plib/psharedmemory.h"
#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsharedmemtestutil.h"

namespace
{
const size_t blockSize = CommSharedMemory::blockSize;
const size_t data = 12; // offset of the data in a block

// Side a creates the two-way channel (reads block 0), side b opens it (reads block 1).
class CommSharedMemoryTest : public SharedMemoryPairTest<CommSharedMemory>
{
public:
    CommSharedMemoryTest() : SharedMemoryPairTest("smt", "sharedMemory") {}

    uint32_t& controlFlag(int block) { return view->word(block * blockSize); }
    uint32_t& beginFrame(int block) { return view->word(block * blockSize + 4); }
    uint32_t& endFrame(int block) { return view->word(block * blockSize + 8); }
    uint8_t* dataAt(int block, size_t offset) { return view->at(block * blockSize + data + offset); }

    // Moves everything from one side to the other as the two owners would, in arrival order.
    std::vector<GotMsg> pump(CommSharedMemory& from, CommSharedMemory& to, int toBlock)
    {
        std::vector<GotMsg> got;
        for (int rounds = 0; rounds < 100000; ++rounds) {
            bool any = false;
            while (endFrame(toBlock) != 0) {
                _CommMsg msg;
                const int rc = to.getMessage(msg);
                EXPECT_GE(rc, 0);
                if (rc < 0)
                    return got;
                if (rc == 1)
                    got.push_back(gotOf(msg));
                any = true;
            }
            from.peerReadData();
            if (!any && endFrame(toBlock) == 0)
                break;
        }
        return got;
    }
};

TEST_F(CommSharedMemoryTest, ObjectsArePrivateFilesNamedAfterTheChannel)
{
    const char* const files[] = {"0readEvent", "1readEvent", "0writeEvent", "1writeEvent", "sharedMemory"};
    for (const char* suffix : files) {
        struct stat st;
        const PString path = PIpcFolder::path(PString(name).append(suffix).c_str());
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    EXPECT_TRUE(log.has(std::string("Shared memoroy create:  ") + name.c_str()));
    EXPECT_TRUE(log.has(std::string("Shared memory opening ") + name.c_str() + ":"));
    EXPECT_EQ(controlFlag(0), 1u);
    EXPECT_EQ(controlFlag(1), 1u);

    view.reset();
    b.clearEverything();
    a.clearEverything();
    for (const char* suffix : files) {
        const PString path = PIpcFolder::path(PString(name).append(suffix).c_str());
        EXPECT_FALSE(fileExists(path.c_str())) << suffix;
    }
    EXPECT_TRUE(log.has(std::string("clearEverything ") + name.c_str()));
}

TEST(CommSharedMemoryNames, NamesThatLeaveThePrivateFolderAreRefused)
{
    CommLogCapture log;
    const char* const names[] = {"", "../up", "a/b", ".hidden", "sp ace"};
    for (const char* bad : names) {
        CommSharedMemory channel;
        EXPECT_EQ(errorOf([&] { channel.create(bad); }),
                  std::string("CommSharedMemory object '") + bad + "' - 'Invalid shared memory name'");
        EXPECT_EQ(errorOf([&] { channel.connect(bad, "x"); }),
                  std::string("CommSharedMemory object '") + bad + "' - 'Invalid shared memory name'");
    }
}

TEST(CommSharedMemoryNames, OpeningAChannelNobodyMadeFailsWithItsName)
{
    CommLogCapture log;
    CommSharedMemory channel;
    const PString name = uniqueChannelName("none");
    const std::string text = errorOf([&] { channel.open(name.c_str()); });
    EXPECT_EQ(text.rfind(std::string("CommSharedMemory object '") + name.c_str() + "' - 'Unable to open event", 0), 0u)
        << text;
    EXPECT_EQ(channel.getReadHandle(), 0);
}

// A segment made smaller than the channel's layout under the channel's name: every open is
// refused before any offset from the peer is read.
TEST(CommSharedMemoryNames, ASegmentSmallerThanTheLayoutIsRefused)
{
    CommLogCapture log;
    struct Row
    {
        const char* name;
        std::function<void(CommSharedMemory&, const char*)> make;
        std::function<void(CommSharedMemory&, const char*)> open;
        size_t expected;
    };
    const Row rows[] = {
        {"Channel", [](CommSharedMemory& c, const char* n) { c.create(n); },
         [](CommSharedMemory& c, const char* n) { c.open(n); }, 2 * blockSize},
        {"AcceptPoint", [](CommSharedMemory& c, const char* n) { c.createAccept(n); },
         [](CommSharedMemory& c, const char* n) { c.connect(n, "text"); }, blockSize},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PString name = uniqueChannelName("small");
        CommSharedMemory maker;
        row.make(maker, name.c_str());
        const PString path = PIpcFolder::path(PString(name).append("sharedMemory").c_str());
        PSharedMemory small;
        small.create(64, path.c_str()); // replaces the maker's segment under the same key file
        CommSharedMemory opener;
        EXPECT_EQ(errorOf([&] { row.open(opener, name.c_str()); }),
                  formatString("CommSharedMemory object '%s' - 'Shared memory %s holds 64 bytes, expected %zu'",
                               name.c_str(), path.c_str(), row.expected)
                      .c_str());
        EXPECT_EQ(opener.getReadHandle(), 0);
    }
}

TEST_F(CommSharedMemoryTest, MessagesOfEverySizeArriveIntact)
{
    const SharedMemSizeRow rows[] = {
        {"empty", 0, false, false},
        {"one byte", 1, false, false},
        {"fills the block", CommSharedMemory::dataSize - 13, false, false},
        {"one more than a block", CommSharedMemory::dataSize - 12, true, false},
        {"many chunks", 20000, true, false},
        {"ids written in", 20000, false, true},
        {"ids only", 8, false, true},
    };
    const SharedMemMsgFields fields = {0x1E, 6, 0x0100, 0x1234, 0xA1B2C3D4, 0x01020304, 0x05060708};
    for (bool toB : {true, false}) {
        CommSharedMemory& from = toB ? a : b;
        CommSharedMemory& to = toB ? b : a;
        from.setMuxEnabled(true);
        for (const SharedMemSizeRow& row : rows) {
            to.setMuxEnabled(row.mux);
            _CommMsg msg = sizeRowMsg(row, fields);
            from.pushMessage(msg);
            expectSizeRowArrived(pump(from, to, toB ? 1 : 0), row, fields);
        }
    }
}

TEST_F(CommSharedMemoryTest, ChunkBytesInTheBlock)
{
    a.setMuxEnabled(true);
    _CommMsg empty(0x1F, 3);
    empty.flags = 0x0102;
    empty.mux = 0x0304;
    empty.muxChannelId = 0x05060708;
    a.pushMessage(empty);
    EXPECT_EQ(endFrame(1), 13u);
    const uint8_t header[13] = {0xC0, 3, 0x01, 0x02, 0x1F, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(dataAt(1, 0), dataAt(1, 13)), std::vector<uint8_t>(header, header + 13));
    EXPECT_TRUE(readable(b.getReadHandle()));
    EXPECT_FALSE(readable(a.getReadHandle()));

    // The block is not empty any more: the next chunk wakes nobody again.
    b.resetReadEvent();
    _CommMsg second = patternMsg(1, 3, 2, 0);
    a.pushMessage(second);
    EXPECT_EQ(endFrame(1), 28u);
    EXPECT_FALSE(readable(b.getReadHandle()));
}

TEST_F(CommSharedMemoryTest, ChunksNeedTwentyTwoFreeBytes)
{
    struct Row
    {
        uint32_t endFrame;
        uint32_t expectedEnd;
        bool waiting;
    };
    const Row rows[] = {
        {CommSharedMemory::dataSize - 21, CommSharedMemory::dataSize - 21, true},
        {CommSharedMemory::dataSize - 22, CommSharedMemory::dataSize, true},
        {CommSharedMemory::dataSize - 23, CommSharedMemory::dataSize - 23 + 13 + 10, false},
    };
    for (const Row& row : rows) {
        CommSharedMemory writer;
        CommSharedMemory reader;
        const PString channel = uniqueChannelName("room");
        writer.create(channel.c_str());
        reader.open(channel.c_str());
        RegionView raw(channel, "sharedMemory");
        raw.word(blockSize + 8) = row.endFrame;
        _CommMsg msg = patternMsg(1, 0, 10, 1);
        writer.pushMessage(msg);
        EXPECT_EQ(raw.word(blockSize + 8), row.expectedEnd) << row.endFrame;
        EXPECT_EQ((raw.word(blockSize) & 2) != 0, row.waiting) << row.endFrame;
        if (row.waiting && row.expectedEnd == CommSharedMemory::dataSize) {
            EXPECT_EQ(raw.at(blockSize + data + row.endFrame)[0], 0x80); // a first chunk of 9 bytes
            EXPECT_EQ(raw.at(blockSize + data + row.endFrame)[12], 9);
        }
    }
}

TEST_F(CommSharedMemoryTest, HigherPrioritiesOvertakeAndBusySlotsQueue)
{
    _CommMsg big = patternMsg(1, 5, 10000, 1);
    a.pushMessage(big); // slot 5 busy, the block full
    EXPECT_EQ(controlFlag(1) & 2, 2u);
    _CommMsg samePriority = patternMsg(2, 5, 10, 2);
    a.pushMessage(samePriority);
    _CommMsg higher = patternMsg(3, 9, 10, 3);
    a.pushMessage(higher);
    _CommMsg lower = patternMsg(4, 2, 10, 4);
    a.pushMessage(lower);

    // The reader empties the block and wakes the writer.
    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), 0);
    EXPECT_EQ(endFrame(1), 0u);
    EXPECT_EQ(controlFlag(1) & 2, 0u);
    EXPECT_TRUE(readable(a.getWriteHandle()));
    a.resetWriteEvent();
    EXPECT_FALSE(readable(a.getWriteHandle()));

    std::vector<uint8_t> types;
    for (const GotMsg& got : pump(a, b, 1))
        types.push_back(got.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{3, 1, 2, 4}));
}

TEST_F(CommSharedMemoryTest, IdleChannelWritesEachMessageAtOnce)
{
    for (uint8_t p : {2, 9, 2}) {
        _CommMsg msg = patternMsg(p, p, 5, p);
        a.pushMessage(msg);
    }
    EXPECT_EQ(endFrame(1), 3u * 18);
}

TEST_F(CommSharedMemoryTest, ClosesSeenByThePeer)
{
    struct Row
    {
        const char* what;
        std::function<void(CommSharedMemory&)> close;
        int delivered;
    };
    const Row rows[] = {
        // Whole messages written before a close still arrive.
        {"force", [](CommSharedMemory& c) { c.forceDisconnectSharedMem(); }, 2},
        {"orderly", [](CommSharedMemory& c) { c.closeSharedMemory(); }, 2},
    };
    for (const Row& row : rows) {
        CommSharedMemory writer;
        CommSharedMemory reader;
        const PString channel = uniqueChannelName("close");
        writer.create(channel.c_str());
        reader.open(channel.c_str());
        for (uint32_t i = 0; i < 2; ++i) {
            _CommMsg msg = patternMsg(1, 4, 30, i);
            writer.pushMessage(msg);
        }
        row.close(writer);
        EXPECT_TRUE(readable(reader.getReadHandle())) << row.what;
        int delivered = 0;
        _CommMsg msg;
        int rc;
        while ((rc = reader.getMessage(msg)) == 1)
            ++delivered;
        EXPECT_EQ(rc, -1) << row.what;
        EXPECT_EQ(delivered, row.delivered) << row.what;
    }
}

TEST_F(CommSharedMemoryTest, OrderlyCloseOfAFullBlockStillReachesThePeer)
{
    _CommMsg head = patternMsg(1, 4, 100, 1);
    a.pushMessage(head);
    _CommMsg tail = patternMsg(2, 4, CommSharedMemory::dataSize - 113 - 13, 2);
    a.pushMessage(tail); // the block is now full to the last byte
    ASSERT_EQ(endFrame(1), CommSharedMemory::dataSize);
    a.closeSharedMemory();

    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), 1);
    EXPECT_EQ(msg.type, 1);
    EXPECT_EQ(b.getMessage(msg), 1);
    EXPECT_EQ(msg.type, 2);
    EXPECT_EQ(b.getMessage(msg), -1);
}

TEST_F(CommSharedMemoryTest, CloseInTheMiddleOfAMessage)
{
    _CommMsg big = patternMsg(1, 4, 6000, 1);
    a.pushMessage(big);
    a.forceDisconnectSharedMem();
    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), -1);
}

TEST_F(CommSharedMemoryTest, SpoiltBlocksAreErrorsNotCrashes)
{
    struct Row
    {
        const char* what;
        std::function<void(CommSharedMemoryTest&)> spoil;
    };
    const Row rows[] = {
        {"end beyond the block", [](CommSharedMemoryTest& t) { t.endFrame(1) = 5000; }},
        {"begin at the end", [](CommSharedMemoryTest& t) { t.beginFrame(1) = t.endFrame(1); }},
        {"short header", [](CommSharedMemoryTest& t) { t.endFrame(1) = 5; }},
        {"payload beyond the end", [](CommSharedMemoryTest& t) { t.dataAt(1, 0)[11] = 0x10; }},
        {"slot above 15", [](CommSharedMemoryTest& t) { t.dataAt(1, 0)[1] = 0x10; }},
    };
    for (const Row& row : rows) {
        _CommMsg msg = patternMsg(1, 4, 20, 1);
        a.pushMessage(msg);
        row.spoil(*this);
        _CommMsg got;
        EXPECT_THROW(b.getMessage(got), PError) << row.what;
        beginFrame(1) = 0;
        endFrame(1) = 0;
    }
    endFrame(1) = 9999;
    _CommMsg msg = patternMsg(1, 4, 20, 1);
    EXPECT_THROW(a.pushMessage(msg), PInternalError);
}

TEST_F(CommSharedMemoryTest, PeerMessagesAreLimitedInSize)
{
    b.setMaxMessageSize(100);
    _CommMsg ok = patternMsg(1, 4, 100, 1);
    a.pushMessage(ok);
    _CommMsg big = patternMsg(1, 4, 101, 1);
    a.pushMessage(big);
    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), 1);
    EXPECT_EQ(errorOf([&] { b.getMessage(msg); }), "Shared memory message longer than 100 bytes");
}

TEST_F(CommSharedMemoryTest, OverrideNeedsEightBodyBytes)
{
    _CommMsg msg = patternMsg(1, 4, 7, 1);
    msg.flags = _CommMsg::flagIdPatch;
    EXPECT_THROW(a.pushMessage(msg), PAssert);
}

TEST_F(CommSharedMemoryTest, DumpShowsBlockZero)
{
    _CommMsg msg = patternMsg(1, 4, 7, 1);
    b.pushMessage(msg);
    a.dump();
    EXPECT_TRUE(log.has(std::string("Dump=== CommSharedMemory '") + name.c_str() +
                        "': queue.size=0, controlFlag=1, beginFrame=0, endFrame=20"));
}

TEST(CommSharedMemoryIdle, NotInitialisedOperationsOnlyLog)
{
    CommLogCapture log;
    CommSharedMemory channel;
    _CommMsg msg(1, 1);
    char buffer[8];
    std::vector<SharedMemIdleRow> rows = idleChannelRows(channel, msg);
    rows.push_back(
        {"acceptMessage - initObject=false", [&] { return channel.acceptMessage(buffer, sizeof buffer); }, -1});
    expectIdleRows(log, rows);
}

class CommSharedMemoryRendezvous : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acceptor.createAccept(name.c_str());
        view = std::make_unique<RegionView>(name, "sharedMemory");
    }

    bool post(const char* text)
    {
        CommSharedMemory connector;
        return connector.connect(name.c_str(), text);
    }

    CommLogCapture log;
    PString name = uniqueChannelName("acc");
    CommSharedMemory acceptor;
    std::unique_ptr<RegionView> view;
};

TEST_F(CommSharedMemoryRendezvous, TextsAreTakenInPostingOrder)
{
    char buffer[256];
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 0);
    EXPECT_TRUE(post("first"));
    EXPECT_TRUE(post("second"));
    EXPECT_TRUE(readable(acceptor.getReadHandle()));
    acceptor.resetReadEvent();
    EXPECT_FALSE(readable(acceptor.getReadHandle()));
    EXPECT_EQ(view->word(8), 13u);

    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "first");
    EXPECT_EQ(view->word(4), 6u);
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(view->word(4), 0u);
    EXPECT_EQ(view->word(8), 0u);
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 0);
    EXPECT_TRUE(log.has(std::string("Shared memory first connecting to: ") + name.c_str()));
    EXPECT_TRUE(log.has(std::string("Shared memory first connected to : ") + name.c_str()));
    EXPECT_TRUE(log.has(std::string("Shared memory ") + name.c_str() + " accept ConnectionMessage from: second"));
}

TEST_F(CommSharedMemoryRendezvous, TextsThatDoNotFit)
{
    view->word(8) = CommSharedMemory::dataSize - 5;
    EXPECT_FALSE(post("abcde")); // 4096 - endFrame <= its length
    EXPECT_EQ(view->word(8), CommSharedMemory::dataSize - 5);
    EXPECT_TRUE(post("abcd"));
    EXPECT_EQ(view->word(8), CommSharedMemory::dataSize);

    view->word(8) = 0;
    EXPECT_TRUE(post("much too long for it"));
    EXPECT_TRUE(post("short"));
    char buffer[8];
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "short");
    EXPECT_TRUE(log.contains("connection message of 20 bytes too long - ignored"));
}

TEST_F(CommSharedMemoryRendezvous, SpoiltMailboxIsDropped)
{
    EXPECT_TRUE(post("text"));
    view->at(12)[4] = 'x'; // the terminator overwritten
    char buffer[256];
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 0);
    EXPECT_EQ(view->word(8), 0u);
    EXPECT_TRUE(post("next"));
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "next");
}

TEST_F(CommSharedMemoryRendezvous, ClosedAcceptPointTakesNoMoreTexts)
{
    view->word(0) = 0;
    EXPECT_FALSE(post("late"));
    char buffer[256];
    EXPECT_EQ(acceptor.acceptMessage(buffer, sizeof buffer), -1);

    view.reset();
    acceptor.forceDisconnectSharedMem();
    EXPECT_EQ(errorOf([&] { post("gone"); }).rfind(std::string("CommSharedMemory object '") + name.c_str() + "' - '", 0),
              0u);
}
}
