#include "rovazuz2a/commsharedmemloop.h"

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "plib/psharedmemory.h"
#include "plib/tests/perrortestutil.h"
#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsharedmemtestutil.h"

namespace
{
const size_t ringSize = CommSharedMemoryLoop::ringSize;

// Side a creates the loop (reads ring 0), side b opens it (reads ring 1).
class CommSharedMemoryLoopTest : public SharedMemoryPairTest<CommSharedMemoryLoop>
{
public:
    CommSharedMemoryLoopTest() : SharedMemoryPairTest("loop", "sharedMemoryL") {}

    uint32_t& controlFlag(int ring) { return view->word(ring * ringSize); }
    uint32_t& writerWaiting(int ring) { return view->word(ring * ringSize + 4); }
    uint32_t& readFrame(int ring) { return view->word(ring * ringSize + 8); }
    uint32_t& writeFrame(int ring) { return view->word(ring * ringSize + 12); }
    uint8_t* dataAt(int ring, size_t offset) { return view->at(ring * ringSize + 16 + offset); }

    // Takes count messages as the owners would: read until the ring is empty, then let the writer
    // go on.
    std::vector<GotMsg> pump(CommSharedMemoryLoop& from, CommSharedMemoryLoop& to, size_t count)
    {
        std::vector<GotMsg> got;
        for (int rounds = 0; rounds < 100000 && got.size() < count; ++rounds) {
            _CommMsg msg;
            const int rc = to.getMessage(msg);
            EXPECT_GE(rc, 0);
            if (rc < 0)
                break;
            if (rc == 1)
                got.push_back(gotOf(msg));
            else
                from.peerReadData();
        }
        return got;
    }
};

TEST(CommSharedMemoryLoopOpen, ASegmentSmallerThanTheTwoRingsIsRefused)
{
    CommLogCapture log;
    const PString name = uniqueChannelName("small");
    CommSharedMemoryLoop maker;
    maker.create(name.c_str());
    const PString path = PIpcFolder::path(PString(name).append("sharedMemoryL").c_str());
    PSharedMemory small;
    small.create(64, path.c_str()); // replaces the maker's segment under the same key file
    CommSharedMemoryLoop opener;
    EXPECT_EQ(errorOf([&] { opener.open(name.c_str()); }),
              formatString("CommSharedMemoryLoop object '%s' - 'Shared memory %s holds 64 bytes, expected %zu'",
                           name.c_str(), path.c_str(), 2 * ringSize)
                  .c_str());
}

TEST_F(CommSharedMemoryLoopTest, MessagesOfEverySizeArriveIntact)
{
    const SharedMemSizeRow rows[] = {
        {"empty", 0, false, false},
        {"one byte", 1, true, false},
        {"fills the ring", CommSharedMemoryLoop::dataSize - 1 - 13, false, false},
        {"many chunks", 20000, true, false},
        {"ids written in", 9000, false, true},
    };
    const SharedMemMsgFields fields = {0x1F, 11, 0x0200, 0x4321, 0x0A0B0C0D, 0x11223344, 0x55667788};
    for (bool toB : {true, false}) {
        CommSharedMemoryLoop& from = toB ? a : b;
        CommSharedMemoryLoop& to = toB ? b : a;
        from.setMuxEnabled(true);
        for (const SharedMemSizeRow& row : rows) {
            to.setMuxEnabled(row.mux);
            _CommMsg msg = sizeRowMsg(row, fields);
            from.pushMessage(msg);
            expectSizeRowArrived(pump(from, to, 1), row, fields);
        }
    }
}

TEST_F(CommSharedMemoryLoopTest, ChunkHeaderIsNativeAndIdsBigEndian)
{
    a.setMuxEnabled(true);
    _CommMsg msg = patternMsg(0x1E, 3, 10, 0);
    msg.flags = _CommMsg::flagIdPatch | 0x0100;
    msg.mux = 0x0102;
    msg.muxChannelId = 0x03040506;
    msg.recvId = 0x0A0B0C0D;
    msg.sendId = 0x01020304;
    a.pushMessage(msg);
    const uint8_t expected[] = {0xC0, 3,    0x01, 0x01, 0x1E, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 10,  0,
                                0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x04, 56,   63};
    EXPECT_EQ(std::vector<uint8_t>(dataAt(1, 0), dataAt(1, sizeof expected)),
              std::vector<uint8_t>(expected, expected + sizeof expected));
    EXPECT_EQ(writeFrame(1), 23u);
    EXPECT_TRUE(readable(b.getReadHandle()));
    EXPECT_FALSE(readable(a.getReadHandle()));
}

TEST_F(CommSharedMemoryLoopTest, FullRingMakesTheWriterWait)
{
    _CommMsg first = patternMsg(1, 4, 4074 - 13, 1); // leaves 21 bytes of room
    a.pushMessage(first);
    EXPECT_EQ(writeFrame(1), 4074u);
    EXPECT_EQ(writerWaiting(1), 1u);
    _CommMsg second = patternMsg(2, 4, 5, 2);
    a.pushMessage(second);
    EXPECT_EQ(writeFrame(1), 4074u);
    EXPECT_EQ(writerWaiting(1), 1u);

    EXPECT_FALSE(readable(a.getWriteHandle()));
    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), 1);
    EXPECT_TRUE(readable(a.getWriteHandle()));
    a.resetWriteEvent();
    a.peerReadData();
    EXPECT_EQ(writerWaiting(1), 0u);
    EXPECT_EQ(b.getMessage(msg), 1);
    EXPECT_EQ(msg.type, 2);
}

TEST_F(CommSharedMemoryLoopTest, LastChunkCloseToTheReaderKeepsTheWriterWaiting)
{
    _CommMsg msg = patternMsg(1, 4, 4070, 1); // 13 bytes of distance left to the reader
    a.pushMessage(msg);
    EXPECT_EQ(writerWaiting(1), 1u);
    EXPECT_FALSE(readable(a.getWriteHandle()));
    _CommMsg got;
    EXPECT_EQ(b.getMessage(got), 1);
    EXPECT_TRUE(readable(a.getWriteHandle()));

    // With nothing left to write the flag goes down again.
    a.resetWriteEvent();
    a.peerReadData();
    EXPECT_EQ(writerWaiting(1), 0u);
}

TEST_F(CommSharedMemoryLoopTest, ChunksSplitAtTheEndOfTheRing)
{
    for (uint32_t start : {4090u, 4080u, 4095u}) {
        readFrame(1) = writeFrame(1) = start;
        _CommMsg msg = patternMsg(1, 4, 100, start);
        a.pushMessage(msg);
        EXPECT_EQ(writeFrame(1), (start + 113) % 4096) << start;
        _CommMsg got;
        ASSERT_EQ(b.getMessage(got), 1) << start;
        EXPECT_EQ(gotOf(got).body, patternBytes(100, start)) << start;
        EXPECT_EQ(readFrame(1), writeFrame(1));
    }
}

TEST_F(CommSharedMemoryLoopTest, HigherPrioritiesGoFirstWhenTheRingIsShort)
{
    _CommMsg big = patternMsg(1, 2, 10000, 1);
    a.pushMessage(big);
    _CommMsg same = patternMsg(2, 2, 10, 2);
    a.pushMessage(same);
    _CommMsg higher = patternMsg(3, 9, 10, 3);
    a.pushMessage(higher);
    std::vector<uint8_t> types;
    for (const GotMsg& got : pump(a, b, 3))
        types.push_back(got.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{3, 1, 2}));
}

TEST_F(CommSharedMemoryLoopTest, ClosedLoopDeliversNothingMore)
{
    for (bool force : {false, true}) {
        CommSharedMemoryLoop writer, reader;
        const PString channel = uniqueChannelName("lclose");
        writer.create(channel.c_str());
        reader.open(channel.c_str());
        _CommMsg msg = patternMsg(1, 4, 30, 1);
        writer.pushMessage(msg);
        if (force)
            reader.forceDisconnectSharedMem();
        else
            reader.closeSharedMemory();
        EXPECT_TRUE(readable(writer.getReadHandle()));
        EXPECT_EQ(writer.getMessage(msg), -1);
    }
    _CommMsg msg = patternMsg(1, 4, 30, 1);
    a.pushMessage(msg);
    a.closeSharedMemory();
    EXPECT_EQ(b.getMessage(msg), -1); // chunks still in the ring are not delivered
    EXPECT_TRUE(log.has(std::string("closeSharedMemory ") + name.c_str()));
}

TEST_F(CommSharedMemoryLoopTest, IdleWriterClearsItsWaitingFlag)
{
    writerWaiting(1) = 1;
    a.peerReadData();
    EXPECT_EQ(writerWaiting(1), 0u);
}

TEST_F(CommSharedMemoryLoopTest, SpoiltRingsAreAssertions)
{
    struct Row
    {
        const char* what;
        std::function<void(CommSharedMemoryLoopTest&)> spoil;
        const char* line;
    };
    const Row rows[] = {
        {"read position beyond the ring", [](CommSharedMemoryLoopTest& t) { t.readFrame(1) = 5000; },
         "Assertion1: readp=5000, writep=23"},
        {"too few bytes", [](CommSharedMemoryLoopTest& t) { t.writeFrame(1) = 12; },
         "Assertion1 :  rp=0, wp=12, availabe=12"},
        {"chunk longer than the ring holds", [](CommSharedMemoryLoopTest& t) { t.dataAt(1, 0)[11] = 11; },
         "Assertion1: size = 11, buffer=23"},
        {"slot above 15", [](CommSharedMemoryLoopTest& t) { t.dataAt(1, 0)[1] = 16; }, nullptr},
    };
    for (const Row& row : rows) {
        _CommMsg msg = patternMsg(1, 4, 10, 1);
        a.pushMessage(msg);
        row.spoil(*this);
        _CommMsg got;
        EXPECT_THROW(b.getMessage(got), PAssert) << row.what;
        if (row.line) {
            EXPECT_TRUE(log.has(row.line)) << row.what;
        }
        readFrame(1) = writeFrame(1) = 0;
    }
    writeFrame(1) = 4096;
    _CommMsg msg = patternMsg(1, 4, 10, 1);
    EXPECT_THROW(a.pushMessage(msg), PAssert);
    EXPECT_TRUE(log.has("Aseertion0: readp=0, writep=4096"));
}

TEST_F(CommSharedMemoryLoopTest, PeerMessagesAreLimitedInSize)
{
    b.setMaxMessageSize(5000);
    _CommMsg big = patternMsg(1, 4, 6000, 1);
    a.pushMessage(big);
    _CommMsg msg;
    EXPECT_EQ(b.getMessage(msg), 0);
    a.peerReadData();
    EXPECT_EQ(errorOf([&] { b.getMessage(msg); }), "Shared memory message longer than 5000 bytes");
}

TEST_F(CommSharedMemoryLoopTest, DumpShowsRingZero)
{
    _CommMsg msg = patternMsg(1, 4, 7, 1);
    b.pushMessage(msg);
    a.dump();
    EXPECT_TRUE(log.has(std::string("Dump=== CommSharedMemoryLoop '") + name.c_str() +
                        "': queue.size=0, controlFlag=1, readFrame=0, writeFrame=20"));
}

TEST(CommSharedMemoryLoopIdle, NotInitialisedOperationsOnlyLog)
{
    CommLogCapture log;
    CommSharedMemoryLoop loop;
    _CommMsg msg(1, 1);
    expectIdleRows(log, idleChannelRows(loop, msg));
    const PString name = uniqueChannelName("lnone");
    EXPECT_EQ(errorOf([&] { loop.open(name.c_str()); })
                  .rfind(std::string("CommSharedMemoryLoop object '") + name.c_str() + "' - 'Unable to open event", 0),
              0u);
}

TEST(CommSharedMemoryLoopStatistics, TrafficLinesGoToTheOwnersLog)
{
    CommLogCapture log;
    LogTestDir dir;
    CommSharedMemoryLogFile statLog(dir.path("traffic").c_str());
    const PString name = uniqueChannelName("lstat");
    CommSharedMemoryLoop a, b;
    a.setStatLog(&statLog);
    a.setSlotNumber(7);
    a.create(name.c_str());
    b.open(name.c_str());
    _CommMsg out = patternMsg(1, 4, 100, 1);
    a.pushMessage(out);
    _CommMsg back = patternMsg(1, 4, 20, 2);
    b.pushMessage(back);
    _CommMsg msg;
    ASSERT_EQ(a.getMessage(msg), 1);
    EXPECT_EQ(a.getRecvPackets(), 1u);
    EXPECT_EQ(a.getRecvBytes(), 33u);
    EXPECT_EQ(a.getSentPackets(), 1u);
    EXPECT_EQ(a.getSentBytes(), 113u);
    a.clearEverything();
    EXPECT_EQ(a.getRecvPackets(), 0u);
    EXPECT_EQ(a.getSentBytes(), 0u);

    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path("")))
        text += readFile(entry.path().string());
    const std::string tag = std::string("-") + name.c_str() + "-7-";
    EXPECT_NE(text.find(tag + "Create shared memory"), std::string::npos) << text;
    EXPECT_NE(text.find(tag + "Close shared memory: received packets(bytes) 1(33), sent 1(113)"), std::string::npos)
        << text;
}

// Two threads with nothing but the events to wake them: a wake-up lost between a writer that runs
// short of room and a reader that makes room would stop the stream.
TEST(CommSharedMemoryLoopThreads, TwoThreadsNeverMissAWakeUp)
{
    CommLogCapture log;
    const PString name = uniqueChannelName("lthr");
    CommSharedMemoryLoop writer, reader;
    writer.create(name.c_str());
    reader.open(name.c_str());
    const int count = 3000;
    std::mt19937 random(7);
    std::vector<std::pair<uint8_t, size_t>> sent;
    for (int i = 0; i < count; ++i)
        sent.emplace_back(static_cast<uint8_t>(random() % 16), random() % 9000);

    std::thread producer([&] {
        for (int i = 0; i < count; ++i) {
            _CommMsg msg = patternMsg(static_cast<uint8_t>(i & 0xFF), sent[i].first, sent[i].second, i);
            writer.pushMessage(msg);
            while (writer.getWriteHandle() && readable(writer.getWriteHandle())) {
                writer.resetWriteEvent();
                writer.peerReadData();
            }
        }
        while (writer.getQueueSize() > 0 || writer.getSentPackets() < static_cast<uint32_t>(count)) {
            if (!readable(writer.getWriteHandle(), 10000))
                break;
            writer.resetWriteEvent();
            writer.peerReadData();
        }
    });

    std::vector<int> lastOfPriority(16, -1);
    int received = 0;
    bool ordered = true;
    bool intact = true;
    while (received < count) {
        if (!readable(reader.getReadHandle(), 10000))
            break;
        reader.resetReadEvent();
        _CommMsg msg;
        while (reader.getMessage(msg) == 1) {
            const GotMsg got = gotOf(msg);
            // Each message names itself by its length and pattern; its priority tells its queue.
            int index = -1;
            for (int i = lastOfPriority[got.priority] + 1; i < count && index < 0; ++i)
                if (sent[i].first == got.priority)
                    index = i;
            ordered = ordered && index >= 0 && sent[index].second == got.body.size();
            intact = intact && index >= 0 && got.body == patternBytes(sent[index].second, index);
            if (index >= 0)
                lastOfPriority[got.priority] = index;
            ++received;
        }
    }
    producer.join();
    EXPECT_EQ(received, count);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(intact);
}
}
