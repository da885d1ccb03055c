#ifndef rovazuz2a_tests_commsharedmemtestutil_h_included
#define rovazuz2a_tests_commsharedmemtestutil_h_included

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pipcfolder.h"
#include "plib/psharedmemory.h"
#include "rovazuz2a/commqueue.h"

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

#endif
