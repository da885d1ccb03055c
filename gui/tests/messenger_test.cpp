#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/messenger.h"
#include "html/tests/htmltestutil.h"
#include "plib/perror.h"

namespace
{
class Client : public MessageClient
{
public:
    void handleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        if (message == 0xBAD)
            throw PError("bad message");
        received.push_back({message, wParam, lParam});
    }

    struct Received
    {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Received> received;
};

class ExClient : public Client
{
public:
    void handleMessageEx(uint32_t, uintptr_t, intptr_t, void* extra) override { extras.push_back(extra); }
    std::vector<void*> extras;
};
}

TEST(Messenger, PostingToAnUnknownClientFailsAndIsLogged)
{
    htmltest::LogCapture log;
    auto client = std::make_unique<Client>();
    MessageClient* gone = client.get();
    client.reset();
    EXPECT_FALSE(Messenger::instance().postMessage(gone, 1, 2, 3));
    EXPECT_TRUE(log.has("Messenger::postMessage - unknown client"));
}

TEST(Messenger, ClientDestroyedBeforeDeliveryReceivesNothing)
{
    htmltest::LogCapture log;
    auto client = std::make_unique<Client>();
    EXPECT_TRUE(Messenger::instance().postMessage(client.get(), 0x5369676E, 1, 2));
    client.reset();
    htmltest::pumpMainLoop();
    EXPECT_TRUE(log.has("Messenger::sendMessage - unknown client (msg = 5369676e, w = 1, l = 2)"));
}

TEST(Messenger, HandlerErrorIsLoggedOnceAndTheNextMessageIsDelivered)
{
    htmltest::LogCapture log;
    Client client;
    Messenger::instance().postMessage(&client, 0xBAD, 10, 11);
    Messenger::instance().postMessage(&client, 7, 8, 9);
    htmltest::pumpMainLoop();
    EXPECT_EQ(log.count("catch 'bad message' in Messenger::sendMessage() - msg = bad, w = a, l = b"), 1u);
    ASSERT_EQ(client.received.size(), 1u);
    EXPECT_EQ(client.received[0].message, 7u);
}

TEST(Messenger, ExtraPointerReachesTheExtendedHandlerOnly)
{
    ExClient ex;
    Client plain;
    int extra = 0;
    Messenger::instance().postMessage(&ex, 1, 0, 0, false, &extra);
    Messenger::instance().postMessage(&plain, 1, 0, 0, false, &extra);
    htmltest::pumpMainLoop();
    EXPECT_EQ(ex.extras, std::vector<void*>{&extra});
    EXPECT_TRUE(ex.received.empty());
    EXPECT_TRUE(plain.received.empty());
}

TEST(Messenger, ThreadRoadDeliversInPostingOrderOnceStarted)
{
    Client client;
    EXPECT_TRUE(Messenger::instance().postMessage(&client, 99, 0, 0, true));
    htmltest::pumpMainLoop();
    EXPECT_TRUE(client.received.empty());

    Messenger::instance().start();
    for (uintptr_t i = 0; i < 250; ++i)
        Messenger::instance().postMessage(&client, 1, i, 0, true);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (client.received.size() < 250 && std::chrono::steady_clock::now() < giveUp)
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0.1, true);
    ASSERT_EQ(client.received.size(), 250u);
    for (uintptr_t i = 0; i < 250; ++i)
        EXPECT_EQ(client.received[i].wParam, i);
}
