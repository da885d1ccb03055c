#include "gui/maintransport.h"

#include <vector>

#include <gtest/gtest.h>

#include "html/tests/htmltestutil.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commrtable.h"

namespace
{
// What the dispatcher saw: the type and the body's number of each message.
struct Seen
{
    uint8_t type;
    uint32_t number;
    bool operator==(const Seen&) const = default;
};

class MainTransportTest : public testing::Test
{
protected:
    void TearDown() override
    {
        table.shutdown();
        EXPECT_TRUE(table.waitUntilTerminated(5));
    }

    // Posts messages of type 0x50 carrying the numbers, as the application's own objects do.
    static void post(MainTransport& transport, std::initializer_list<uint32_t> numbers)
    {
        for (uint32_t number : numbers) {
            CommMsgBody body;
            body.composeUINT32(number);
            _CommMsg msg(0x50, 4, body);
            transport.getMainInterface().postToApplication(msg);
        }
    }
    // Serves the main run loop until count messages were dispatched (at most 10 s in all).
    void serve(size_t count)
    {
        platform::mainQueueAsync([] {}); // the main queue's source keeps the loop waiting for the messages
        for (int pass = 0; pass < 40 && seen.size() < count; ++pass)
            platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.25, true);
    }
    MainTransport::Dispatch recorder()
    {
        return [this](_CommMsg& msg) {
            uint32_t number = 0;
            if (msg.body._size() >= 4)
                CommMsgParser(msg.body).parseUINT32(number);
            seen.push_back({msg.type, number});
        };
    }

    htmltest::LogCapture log;
    CommRoutingTable table;
    std::vector<Seen> seen;
};

TEST_F(MainTransportTest, MessagesReachTheDispatcherInOrderOnTheMainLoop)
{
    MainTransport transport(table, recorder());
    table.start();
    EXPECT_TRUE(log.has("TransportThread::run() - Starting"));
    post(transport, {1, 2, 3});
    serve(4);
    EXPECT_EQ(seen, (std::vector<Seen>{{_COMM_MSGTYPE_PHYSICAL_CONNECT, 0}, {0x50, 1}, {0x50, 2}, {0x50, 3}}));
    transport.stop();
    EXPECT_TRUE(log.has("TransportThread::run() - Ending"));
}

TEST_F(MainTransportTest, MessagesStillQueuedWhenTheTransportGoesAreDropped)
{
    {
        MainTransport transport(table, recorder());
        table.start();
        post(transport, {1, 2});
    }
    htmltest::pumpMainLoop();
    EXPECT_EQ(seen, std::vector<Seen>{});
}

TEST_F(MainTransportTest, ADispatcherErrorIsLoggedAndTheNextMessageStillArrives)
{
    bool thrown = false;
    MainTransport transport(table, [&](_CommMsg& msg) {
        if (msg.type == 0x50 && !thrown) {
            thrown = true;
            throw PInternalError("bad message");
        }
        seen.push_back({msg.type, 0});
    });
    table.start();
    post(transport, {1, 2});
    serve(2);
    EXPECT_EQ(seen, (std::vector<Seen>{{_COMM_MSGTYPE_PHYSICAL_CONNECT, 0}, {0x50, 0}}));
    EXPECT_TRUE(log.has("catch 'bad message' in TransportThread::handleMessage()"));
}
}
