#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/tests/commsrvconntest.h"

namespace
{
// The file's fields in the machine's byte order.
class RecordBytes
{
public:
    template <class T>
    RecordBytes& add(T v)
    {
        bytes.append(reinterpret_cast<const char*>(&v), sizeof(v));
        return *this;
    }
    RecordBytes& message(const _CommMsg& msg, bool withBody = true)
    {
        add<uint8_t>(msg.type).add<uint8_t>(msg.priority);
        add<int32_t>(withBody ? static_cast<int32_t>(msg.body._size()) : 0);
        if (withBody)
            bytes += bodyBytes(msg.body);
        return *this;
    }
    std::string bytes;
};

class CommServerConnectionRecordTest : public SrvConnPoolFixture
{
protected:
    // Delivers a copy, so that the test keeps what the file should hold.
    void deliverCopy(const _CommMsg& msg)
    {
        _CommMsg copy(msg.type, msg.priority);
        copy.flags = msg.flags;
        copy.body.copyFrom(msg.body);
        deliver(std::move(copy));
    }

    LogTestDir dir;
};

TEST_F(CommServerConnectionRecordTest, FileHoldsEveryClientMessageWithItsDelayAndNoCredentials)
{
    for (const bool stamped : {false, true}) {
        const std::string path = dir.path(stamped ? "stamped" : "plain");
        pool.startRecording(path.c_str());
        if (!stamped)
            pool.setTimeMode(CommServerConnectionPool::timeModePlain);
        const int64_t now = static_cast<int64_t>(pool.currentTime());
        RecordBytes expected;
        auto stamp = [&] {
            if (stamped)
                expected.add<int64_t>(now).add<int16_t>(0);
        };

        const _CommMsg refused = connectRequest(peer, "nope", {"NULL"});
        deliverCopy(refused);
        inter.posted.clear();
        expected.message(refused);
        stamp();
        expected.add<int32_t>(0);

        clock.advanceMs(250);
        const _CommMsg request = connectRequest(peer, "pwd", {"PPWDSID"});
        deliverCopy(request);
        const uint32_t thisId = leadingIds(inter.posted[0], 2)[1];
        expected.add<int32_t>(250).message(request);
        stamp();
        expected.add<int32_t>(static_cast<int32_t>(thisId));

        CommMsgBody creds;
        creds.composeString("alice").composeString("s3cret").composeString("SID").composeMsgBody(CommMsgBody());
        const _CommMsg guard = clientMsg(_COMM_MSGTYPE_CONNECT_GUARD_REQUEST, {thisId, peer, session}, creds);
        deliverCopy(guard);
        expected.add<int32_t>(0).message(guard, false);
        stamp();

        clock.advanceMs(7);
        const _CommMsg user = clientUserMsg(thisId, peer, session, 3, "hi");
        deliverCopy(user);
        expected.add<int32_t>(7).message(user);
        stamp();

        const _CommMsg quality = clientMsg(_COMM_MSGTYPE_CONNQUALITY_SRVISALIVE, {thisId, peer});
        deliverCopy(quality); // not a recorded type
        pool.stopRecording();
        expected.add<int32_t>(-1);

        const std::string file = readFile(path);
        EXPECT_EQ(file, expected.bytes) << (stamped ? "stamped" : "plain");
        EXPECT_EQ(file.find("s3cret"), std::string::npos);
        pool.disconnect(pool.getConnection(thisId));
        inter.posted.clear();
        take();
    }
}

TEST_F(CommServerConnectionRecordTest, SecondStartKeepsTheFirstFile)
{
    pool.startRecording(dir.path("first").c_str());
    pool.startRecording(dir.path("second").c_str());
    deliver(connectRequest(peer, "nope", {"NULL"}));
    pool.stopRecording();
    EXPECT_FALSE(fileExists(dir.path("second")));
    EXPECT_GT(readFile(dir.path("first")).size(), 8u);
}

TEST_F(CommServerConnectionRecordTest, ReplayTakesTheTimeFromTheTrailerOfLongerBodiesOnly)
{
    pool.setTimeMode(CommServerConnectionPool::timeModeReplay);
    EXPECT_EQ(pool.currentTime(), 0);
    const uint32_t first = connect();
    const uint32_t second = connect();
    take();

    // thisId, peerId, UINT16, STRING "ab": exactly 13 bytes keep their end.
    CommMsgBody more;
    more.composeUINT16(9).composeString("ab");
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_ERROR, {first, peer}, more));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 9 ab", "deleted"}));
    EXPECT_EQ(pool.currentTime(), 0);

    const uint32_t when = 1700003600;
    CommMsgBody trailer;
    trailer.composeUINT32(when).composeINT16(-60);
    deliver(clientMsg(_COMM_MSGTYPE_CONNECT_CLIENT_DISCONNECT, {second, peer, session}, trailer));
    EXPECT_EQ(take(), (std::vector<std::string>{"closed 0 Connection closed by client side", "deleted"}));
    EXPECT_EQ(pool.currentTime(), static_cast<time_t>(when));
    CommSrvTime t;
    pool.currentSrvTime(t);
    struct tm expected;
    const time_t local = when + 3600;
    localtime_r(&local, &expected);
    EXPECT_EQ(t._year, expected.tm_year + 1900);
    EXPECT_EQ(t._hour, expected.tm_hour);
    EXPECT_EQ(t._day, expected.tm_mday);
}
} // namespace
