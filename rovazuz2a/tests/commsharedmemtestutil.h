#ifndef rovazuz2a_tests_commsharedmemtestutil_h_included
#define rovazuz2a_tests_commsharedmemtestutil_h_included

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pipcfolder.h"
#include "plib/psharedmemory.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

// A channel name no other test (or test process) uses.
inline PString uniqueChannelName(const char* tag)
{
    static std::atomic<int> counter{0};
    return formatString("%s%d_%d", tag, static_cast<int>(getpid()), counter++);
}

// The bytes of a test body: size bytes that depend on seed and position.
inline std::vector<uint8_t> patternBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((seed * 131 + i * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

inline _CommMsg patternMsg(uint8_t type, uint8_t priority, size_t size, uint32_t seed)
{
    _CommMsg msg(type, priority);
    const std::vector<uint8_t> bytes = patternBytes(size, seed);
    if (size)
        memcpy(msg.body._append(size), bytes.data(), size);
    return msg;
}

// What arrived of a message.
struct GotMsg
{
    uint8_t type;
    uint8_t priority;
    uint16_t flags;
    uint16_t mux;
    uint32_t muxChannelId;
    std::vector<uint8_t> body;
};

inline GotMsg gotOf(const _CommMsg& msg)
{
    return {msg.type, msg.priority, msg.flags, msg.mux, msg.muxChannelId,
            std::vector<uint8_t>(msg.body._readPtr(), msg.body._readPtr() + msg.body._size())};
}

// One row of a table of message sizes sent through a channel.
struct SharedMemSizeRow
{
    const char* what;
    size_t size;
    bool mux;     // the receiver takes the mux fields
    bool idPatch; // the sender writes the ids into the first eight bytes
};

// The fields of the messages a size table sends.
struct SharedMemMsgFields
{
    uint8_t type;
    uint8_t priority;
    uint16_t flags; // without the id patch
    uint16_t mux;
    uint32_t muxChannelId;
    uint32_t recvId;
    uint32_t sendId;
};

inline uint16_t sizeRowFlags(const SharedMemSizeRow& row, const SharedMemMsgFields& fields)
{
    return row.idPatch ? static_cast<uint16_t>(_CommMsg::flagIdPatch) : fields.flags;
}

inline _CommMsg sizeRowMsg(const SharedMemSizeRow& row, const SharedMemMsgFields& fields)
{
    _CommMsg msg = patternMsg(fields.type, fields.priority, row.size, static_cast<uint32_t>(row.size));
    msg.mux = fields.mux;
    msg.muxChannelId = fields.muxChannelId;
    msg.flags = sizeRowFlags(row, fields);
    msg.recvId = fields.recvId;
    msg.sendId = fields.sendId;
    return msg;
}

// got holds exactly the row's message, whole, with the ids written in where it asked for it.
inline void expectSizeRowArrived(const std::vector<GotMsg>& got, const SharedMemSizeRow& row,
                                 const SharedMemMsgFields& fields)
{
    ASSERT_EQ(got.size(), 1u) << row.what;
    std::vector<uint8_t> expected = patternBytes(row.size, static_cast<uint32_t>(row.size));
    if (row.idPatch) {
        write_u32_be(expected.data(), fields.recvId);
        write_u32_be(expected.data() + 4, fields.sendId);
    }
    EXPECT_EQ(got[0].body, expected) << row.what;
    EXPECT_EQ(got[0].type, fields.type);
    EXPECT_EQ(got[0].priority, fields.priority);
    EXPECT_EQ(got[0].flags, sizeRowFlags(row, fields));
    EXPECT_EQ(got[0].mux, row.mux ? fields.mux : 0) << row.what;
    EXPECT_EQ(got[0].muxChannelId, row.mux ? fields.muxChannelId : 0u) << row.what;
}

// An operation of a channel that is not initialised: the line it logs and what it returns.
struct SharedMemIdleRow
{
    const char* line;
    std::function<int()> call;
    int result;
};

// The operations both kinds of channel offer, on a channel that is not initialised.
template <class Channel>
std::vector<SharedMemIdleRow> idleChannelRows(Channel& channel, _CommMsg& msg)
{
    return {
        {"pushMessage - initObject=false", [&] { channel.pushMessage(msg); return 0; }, 0},
        {"getMessage - initObject=false", [&] { return channel.getMessage(msg); }, -1},
        {"peerReadData - initObject=false", [&] { channel.peerReadData(); return 0; }, 0},
        {"closeSharedMemory - initObject=false", [&] { channel.closeSharedMemory(); return 0; }, 0},
        {"getReadHandle - initObject=false", [&] { return channel.getReadHandle(); }, 0},
        {"getWriteHandle - initObject=false", [&] { return channel.getWriteHandle(); }, 0},
        {"resetReadEvent - initObject=false", [&] { channel.resetReadEvent(); return 0; }, 0},
        {"resetWriteEvent - initObject=false", [&] { channel.resetWriteEvent(); return 0; }, 0},
        {"Dump=== Object not initialized", [&] { channel.dump(); return 0; }, 0},
    };
}

inline void expectIdleRows(const CommLogCapture& log, const std::vector<SharedMemIdleRow>& rows)
{
    for (const SharedMemIdleRow& row : rows) {
        EXPECT_EQ(row.call(), row.result) << row.line;
        EXPECT_TRUE(log.has(row.line)) << row.line;
    }
}

inline bool readable(int fd, int timeoutMs = 0)
{
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

// A second attachment of a channel's region, for looking at and spoiling its bytes.
class RegionView
{
public:
    explicit RegionView(const PString& channelName, const char* suffix)
    {
        region = static_cast<uint8_t*>(memory.open(PIpcFolder::path(PString(channelName).append(suffix).c_str()).c_str()));
    }
    uint32_t& word(size_t offset) { return *reinterpret_cast<uint32_t*>(region + offset); }
    uint8_t* at(size_t offset) { return region + offset; }

private:
    PSharedMemory memory;
    uint8_t* region = nullptr;
};

// Side a creates a channel of the given kind, side b opens it; view looks at its region.
template <class Channel>
class SharedMemoryPairTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        a.create(name.c_str());
        b.open(name.c_str());
        view = std::make_unique<RegionView>(name, regionSuffix);
    }

protected:
    SharedMemoryPairTest(const char* tag, const char* regionSuffix_)
        : name(uniqueChannelName(tag)), regionSuffix(regionSuffix_)
    {
    }

public:
    CommLogCapture log;
    PString name;
    Channel a;
    Channel b;
    std::unique_ptr<RegionView> view;

private:
    const char* regionSuffix;
};

#endif
