#ifndef tools_kestrunefarm_tests_recordedupdate_h_included
#define tools_kestrunefarm_tests_recordedupdate_h_included

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commmsgbody.h"
#include "tools/kestrunefarm/regulatorscript.h"

// The fields of a recorded 389 body.
struct RecordedUpdate
{
    std::string userId;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> items;
    uint32_t w1 = 0;
    uint64_t w2 = 0;
};

inline RecordedUpdate parseRecordedUpdate(const std::string& line)
{
    EXPECT_EQ(line.rfind("389 ", 0), 0u) << line;
    const std::vector<uint8_t> bytes = regulatorHexBytes(line.substr(4));
    CommMsgBody body;
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
    CommMsgParser parser(body);
    RecordedUpdate out;
    const char* id;
    int32_t count = 0;
    parser.parseString(id).parseINT32(count);
    out.userId = id;
    for (int32_t i = 0; i < count; ++i) {
        int32_t bit = 0;
        CommMsgBody item;
        parser.parseINT32(bit).parseMsgBody(item);
        out.items.push_back({bit, std::vector<uint8_t>(item._readPtr(), item._readPtr() + item._size())});
    }
    int32_t w1 = 0;
    int64_t w2 = 0;
    parser.parseINT32(w1).parseINT64(w2);
    out.w1 = static_cast<uint32_t>(w1);
    out.w2 = static_cast<uint64_t>(w2);
    EXPECT_TRUE(parser.parseEnded());
    return out;
}

// Whether the bytes hold the text.
inline bool holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

#endif
