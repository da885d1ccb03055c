#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "rovazuz2a/tests/commcliconntest.h"
#include "rovazuz2a/tests/commclisubscrtest.h"
#include "tools/echoservice/echoclient.h"
#include "tools/echoservice/echoclientsubscriber.h"
#include "tools/echoservice/echoserverobject.h"
#include "tools/echoservice/echotreechanger.h"
#include "tools/echoservice/tests/echoclienttest.h"
#include "tools/echoservice/tests/echoservicetestlauncher.h"

namespace
{
const ::testing::Environment* const launcherEnvironment =
    ::testing::AddGlobalTestEnvironment(new EchoServerLauncherEnvironment);

// The echo object's tree rebuilt in this process: the same changes on a publisher of its own,
// with a copy subscribed to it through a subscriber pool, the two pools handing each other their
// messages. Its copy raises the callbacks that the same updates raise in the client process.
class TreeReplica
{
public:
    TreeReplica()
    {
        publishers.publish(echoTreeChannel, tree);
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        _CommMsg connectServer(_COMM_MSGTYPE_PHYSICAL_CONNECT, 0);
        pool.processMessage(connect);
        publishers._processMessage(connectServer);
        pool.subscribe(copy, "echo", "echo", echoTreeChannel);
        exchange();
    }
    ~TreeReplica()
    {
        pool.unsubscribe(copy);
        publishers.unpublish(echoTreeChannel);
    }

    // Makes the echo object's changes until the root revision is revision.
    void advanceTo(uint32_t revision)
    {
        while (tree.getRootRevision() < revision) {
            changer.changeAndPost(tree, 1);
            exchange();
        }
    }
    std::string treeBytes() const { return subscrComposedTree(tree); }
    std::vector<std::string> takeCallbacks() { return copy.takeCallbacks(); }
    int depth() const { return subscrTreeDepth(tree._getRoot()); }

private:
    void exchange()
    {
        while (!inter.posted.empty() || !serverInter.posted.empty()) {
            while (!inter.posted.empty()) {
                _CommMsg msg = inter.take();
                publishers._processMessage(msg);
            }
            while (!serverInter.posted.empty()) {
                _CommMsg msg = serverInter.take();
                pool.processMessage(msg);
            }
        }
    }
    CliConnTestInterface inter;
    CliConnTestInterface serverInter;
    EchoEventQueue events;
    CommClientSubscriberPool pool{inter};
    CommServerPublisherPool publishers{serverInter};
    CommServerPublisher tree;
    EchoClientSubscriber copy{0, events};
    EchoTreeChanger changer{echoTreeSeed};
};

// A server process over TCP and a client in this process with copies of its tree.
class EchoServiceSubscriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/echosubscr-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
        port = launcher.start(serverConfig, serverLog());
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        if (serverRunning) {
            EXPECT_EQ(launcher.stop(), 0);
        }
        std::filesystem::remove_all(folder);
    }

    EchoClient::Config clientConfig() const
    {
        EchoClient::Config c;
        c.address = "wyxtcp0://127.0.0.1:" + std::to_string(port);
        c.portName = uniqueEchoPortName();
        return c;
    }
    std::string serverLog() const { return folder + "/server.log"; }
    // The log of the restarted server.
    std::string secondServerLog() const { return folder + "/server2.log"; }
    static int logCount(const std::string& path, const std::string& part)
    {
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // The next subscription event other than an applied update; "(none)" after the time-out.
    static std::string nextChange(EchoClient& client)
    {
        for (;;) {
            const std::optional<EchoEvent> event = client.nextSubscriptionEvent(eventTimeoutMs);
            if (!event)
                return "(none)";
            if (event->kind != EchoEvent::updated)
                return event->line();
        }
    }
    // Waits until copy index has applied an update up to revision.
    static bool awaitRevision(EchoClient& client, int index, uint32_t revision)
    {
        for (;;) {
            const std::optional<EchoEvent> event = client.nextSubscriptionEvent(eventTimeoutMs);
            if (!event)
                return false;
            if (event->kind == EchoEvent::updated && event->code == index && event->id >= revision)
                return true;
        }
    }
    // The copy equals the replica made up to the same revision, and its callbacks since the
    // replica was last compared are the replica's.
    static void expectSameAsReplica(const EchoClient::TreeSnapshot& snapshot, const std::vector<std::string>& calls,
                                    TreeReplica& replica)
    {
        replica.advanceTo(snapshot.revision);
        EXPECT_EQ(snapshot.tree, replica.treeBytes());
        EXPECT_EQ(calls, replica.takeCallbacks());
    }

    EchoServerLauncher& launcher = EchoServerLauncher::instance();
    EchoServerProcess::Config serverConfig;
    std::string folder;
    int port = 0;
    bool serverRunning = true;
};

TEST_F(EchoServiceSubscriptionTest, CopiesFollowThousandChangesAndComeBackWholeAfterARestart)
{
    EchoClient client(clientConfig());
    client.connect();
    ASSERT_EQ(nextLine(client), "connected");
    EXPECT_EQ(client.subscribe(), 0);

    // The first copy: the whole tree as it stood, then every change in order.
    ASSERT_EQ(nextChange(client).rfind("synchronized 0 ", 0), 0u);
    EchoClient::TreeSnapshot first = client.treeSnapshot(0);
    ASSERT_EQ(first.state, CommClientSubscriber::_StateSubscrSync);
    const std::vector<std::string> syncCalls = {"beginTrans", "nodeChanged /", "commitTrans", "synchronized"};
    ASSERT_GE(first.callbacks.size(), syncCalls.size());
    EXPECT_EQ(std::vector<std::string>(first.callbacks.begin(), first.callbacks.begin() + 4), syncCalls);
    // The revision it synchronised at: the updates that followed each end in a commit.
    TreeReplica replica;
    const std::vector<std::string> updates(first.callbacks.begin() + 4, first.callbacks.end());
    const uint32_t syncRevision =
        first.revision - static_cast<uint32_t>(std::count(updates.begin(), updates.end(), "commitTrans"));
    replica.advanceTo(syncRevision);
    replica.takeCallbacks();
    expectSameAsReplica(first, updates, replica);

    // A thousand changes more, made at once on request.
    ASSERT_TRUE(client.ask(EchoServerConnection::treeChangesMsgId, "1000"));
    const std::optional<EchoEvent> reply = client.nextEvent(eventTimeoutMs);
    ASSERT_TRUE(reply && reply->kind == EchoEvent::reply);
    const uint32_t target = static_cast<uint32_t>(std::stoul(reply->text));
    EXPECT_GE(target, first.revision + 1000);
    ASSERT_TRUE(awaitRevision(client, 0, target));
    const EchoClient::TreeSnapshot grown = client.treeSnapshot(0);
    expectSameAsReplica(grown, grown.callbacks, replica);
    EXPECT_EQ(replica.depth(), CommServerPublisher::maxElementDepth);

    // A second copy in this process.
    EXPECT_EQ(client.subscribe(), 1);
    ASSERT_EQ(nextChange(client).rfind("synchronized 1 ", 0), 0u);
    const EchoClient::TreeSnapshot second = client.treeSnapshot(1);
    replica.advanceTo(second.revision);
    EXPECT_EQ(second.tree, replica.treeBytes());

    // The server process dies: both copies lose the publisher and wait.
    launcher.kill();
    EXPECT_EQ(nextLine(client), "closed 17 ");
    std::vector<std::string> lost = {nextChange(client), nextChange(client)};
    std::sort(lost.begin(), lost.end());
    EXPECT_EQ(lost, (std::vector<std::string>{"desynchronized 0", "desynchronized 1"}));
    for (int index : {0, 1}) {
        const EchoClient::TreeSnapshot parked = client.treeSnapshot(index);
        EXPECT_EQ(parked.state, CommClientSubscriber::_StateSubscrDesync);
        ASSERT_FALSE(parked.callbacks.empty());
        EXPECT_EQ(parked.callbacks.back(), "desynchronized");
    }

    // A new server process on the same port: a new publisher instance, so the whole tree comes
    // again, without the test asking for it.
    serverConfig.port = port;
    ASSERT_EQ(launcher.start(serverConfig, secondServerLog()), port);
    std::vector<std::string> back = {nextChange(client), nextChange(client)};
    for (const std::string& line : back)
        EXPECT_EQ(line.rfind("synchronized ", 0), 0u) << line;
    ASSERT_EQ(nextLine(client), "connected");
    TreeReplica restarted;
    for (int index : {0, 1}) {
        EchoClient::TreeSnapshot again = client.treeSnapshot(index);
        EXPECT_EQ(again.state, CommClientSubscriber::_StateSubscrSync);
        const std::vector<std::string>& calls = again.callbacks;
        ASSERT_GE(calls.size(), syncCalls.size()) << ::testing::PrintToString(calls);
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4), syncCalls);
        restarted.advanceTo(again.revision);
        EXPECT_EQ(again.tree, restarted.treeBytes());
    }
    client.disconnect();

    // Both copies came back through one subscription of the routing table: the second copy is
    // served from the table's copy of the publication.
    serverRunning = false;
    EXPECT_EQ(launcher.stop(), 0);
    EXPECT_EQ(logCount(secondServerLog(), "'/'echo'/'echo.tree') accepted"), 1);
}
} // namespace
