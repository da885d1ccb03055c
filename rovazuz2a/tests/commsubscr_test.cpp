#include "rovazuz2a/commsubscr.h"

#include <functional>

#include <gtest/gtest.h>

#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsubscrtesttree.h"

namespace
{
using Node = CommSubscription::_Node;

void composeLeaf(CommMsgBody& body, uint32_t id, uint32_t revision, const std::string& text)
{
    body.composeBYTE(0xFF).composeUINT32(id).composeUINT32(revision).composeMsgBody(subscrTextBody(text));
}

void composeNodeHead(CommMsgBody& body, uint32_t id, uint32_t revision, uint16_t children)
{
    body.composeBYTE(0).composeUINT32(id).composeUINT32(revision).composeUINT16(children);
}

// Root: node 1 (leaf 2 "A", node 3 (leaf 4 "C")), leaf 5 "B".
CommMsgBody sampleTree()
{
    CommMsgBody body;
    body.composeUINT16(2);
    composeNodeHead(body, 1, 4, 2);
    composeLeaf(body, 2, 2, "A");
    composeNodeHead(body, 3, 4, 1);
    composeLeaf(body, 4, 4, "C");
    composeLeaf(body, 5, 5, "B");
    return body;
}

// A chain of n nodes, each the only child of the one above it.
CommMsgBody chain(int n)
{
    CommMsgBody body;
    for (int i = 0; i < n; ++i) {
        body.composeUINT16(1);
        body.composeBYTE(0).composeUINT32(i + 1).composeUINT32(i + 1);
    }
    body.composeUINT16(0);
    return body;
}

using TestCopy = CommSubscrTestCopy;
}

TEST(CommSubscriptionTree, LoadRoundTripsAndCountsLeaves)
{
    const CommMsgBody wire = sampleTree();
    TestCopy copy;
    CommMsgParser parser(wire);
    CommSubscription::load(copy.rootNode(), parser);

    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(copy.calls.empty());
    EXPECT_EQ(subscrComposedTree(copy), subscrBodyText(wire));
    EXPECT_EQ(copy._getRoot().leafCount, 3);
    EXPECT_EQ(copy._getRoot().children[0]->leafCount, 2);

    const int inner[] = {0, 1, 0};
    EXPECT_EQ(copy.getNodeSize(inner, 0), 2);
    EXPECT_EQ(copy.getNodeSize(inner, 2), 1);
    EXPECT_TRUE(copy.isLeaf(inner, 3));
    EXPECT_FALSE(copy.isLeaf(inner, 1));
    EXPECT_EQ(CommSubscrRecorder::leafText(copy.getLeaf(inner, 3)), "C");

    CommMsgBody structure;
    CommSubscription::_composeNodeStructure(structure, copy._getRoot());
    CommMsgBody expected;
    expected.composeUINT16(2);
    composeNodeHead(expected, 1, 4, 2);
    expected.composeBYTE(0xFF).composeUINT32(2).composeUINT32(2);
    composeNodeHead(expected, 3, 4, 1);
    expected.composeBYTE(0xFF).composeUINT32(4).composeUINT32(4);
    expected.composeBYTE(0xFF).composeUINT32(5).composeUINT32(5);
    EXPECT_EQ(subscrBodyText(structure), subscrBodyText(expected));
}

TEST(CommSubscriptionTree, NotifyingLoadReportsTopDownInWireOrder)
{
    CommMsgBody wire;
    wire.composeUINT16(2);
    composeNodeHead(wire, 1, 1, 1);
    composeLeaf(wire, 2, 2, "A");
    composeLeaf(wire, 3, 3, "B");

    for (bool notify : {true, false}) {
        TestCopy copy(notify);
        CommSubscription::Path path;
        CommMsgParser parser(wire);
        CommSubscription::load(copy, path, copy.rootNode(), parser);
        const std::vector<std::string> expected = {"nodeAppended /", "leafAppended /0 A", "leafAppended / B"};
        EXPECT_EQ(copy.calls, notify ? expected : std::vector<std::string>{});
        EXPECT_EQ(path.depth, 0);
    }
}

TEST(CommSubscriptionTree, EmptyCountLoadsNothing)
{
    CommMsgBody wire;
    wire.composeUINT16(0);
    TestCopy copy;
    CommSubscription::Path path;
    CommMsgParser parser(wire);
    CommSubscription::load(copy, path, copy.rootNode(), parser);
    EXPECT_TRUE(copy.calls.empty());
    EXPECT_EQ(copy.getNodeSize(nullptr, 0), 0);
}

TEST(CommSubscriptionTree, BadKindFailsAfterEarlierSiblings)
{
    CommMsgBody wire;
    wire.composeUINT16(2);
    composeLeaf(wire, 1, 1, "A");
    wire.composeBYTE(0x01).composeUINT32(2).composeUINT32(2).composeUINT16(0);

    TestCopy copy;
    CommMsgParser parser(wire);
    EXPECT_EQ(errorOf([&] { CommSubscription::load(copy.rootNode(), parser); }),
              "CommSubscription::load(): unexpected isLeaf flag value");
    ASSERT_EQ(copy._getRoot().children.size(), 1u);
    EXPECT_EQ(copy._getRoot().children[0]->id, 1u);
}

TEST(CommSubscriptionTree, LoadRefusesMisuseAndTruncation)
{
    const CommMsgBody wire = sampleTree();
    TestCopy copy;
    Node& root = copy.rootNode();
    {
        CommMsgParser parser(wire);
        CommSubscription::load(root, parser);
    }
    CommMsgParser again(wire);
    EXPECT_THROW(CommSubscription::load(root, again), PAssert);
    EXPECT_EQ(subscrComposedTree(copy), subscrBodyText(wire));

    CommMsgBody truncated;
    truncated.composeUINT16(2);
    composeLeaf(truncated, 1, 1, "A");
    TestCopy other;
    CommMsgParser parser(truncated);
    EXPECT_THROW(CommSubscription::load(other.rootNode(), parser), PParserError);
}

TEST(CommSubscriptionTree, NotifyingLoadHoldsFifteenLevels)
{
    for (int n : {15, 16}) {
        const CommMsgBody wire = chain(n);
        TestCopy copy;
        CommSubscription::Path path;
        CommMsgParser parser(wire);
        auto act = [&] { CommSubscription::load(copy, path, copy.rootNode(), parser); };
        if (n == 15) {
            act();
            EXPECT_EQ(copy.calls.size(), 15u);
            EXPECT_EQ(copy.calls.back(), "nodeAppended /0/0/0/0/0/0/0/0/0/0/0/0/0/0");
        } else {
            EXPECT_EQ(dataErrorOf(act), "CommSubscription: path deeper than 15 levels");
        }
    }
}

TEST(CommSubscriptionTree, SilentLoadRefusesTreesDeeperThanTheLimit)
{
    for (int n : {CommSubscription::maxLoadDepth, CommSubscription::maxLoadDepth + 1}) {
        const CommMsgBody wire = chain(n);
        TestCopy copy;
        CommMsgParser parser(wire);
        const std::string error = errorOf([&] { CommSubscription::load(copy.rootNode(), parser); });
        EXPECT_EQ(error, n == CommSubscription::maxLoadDepth ? "" : "CommSubscription::load(): tree too deep");
    }
}

// Siblings are searched by id: a tree the search cannot walk, or one the copy could not name again
// in its own resync request, is refused as it is read.
TEST(CommSubscriptionTree, LoadRefusesSiblingsTheSearchCannotFind)
{
    struct Row
    {
        const char* name;
        std::function<CommMsgBody()> wire;
        const char* error; // "" when accepted
    };
    auto children = [](uint32_t count) {
        CommMsgBody body;
        body.composeUINT16(static_cast<uint16_t>(count));
        for (uint32_t id = 1; id <= count; ++id)
            body.composeBYTE(0).composeUINT32(id).composeUINT32(id).composeUINT16(0);
        return body;
    };
    const Row rows[] = {
        {"OutOfOrder",
         [] {
             CommMsgBody b;
             b.composeUINT16(2);
             composeLeaf(b, 5, 5, "B");
             composeLeaf(b, 3, 3, "A");
             return b;
         },
         "CommSubscription::load(): children ids not ascending"},
        {"RepeatedId",
         [] {
             CommMsgBody b;
             b.composeUINT16(2);
             composeLeaf(b, 4, 4, "A");
             composeNodeHead(b, 4, 4, 0);
             return b;
         },
         "CommSubscription::load(): children ids not ascending"},
        {"RepeatedIdDeeper",
         [] {
             CommMsgBody b;
             b.composeUINT16(1);
             composeNodeHead(b, 1, 3, 2);
             composeLeaf(b, 2, 2, "A");
             composeLeaf(b, 2, 3, "B");
             return b;
         },
         "CommSubscription::load(): children ids not ascending"},
        {"MostChildren", [&] { return children(65534); }, ""},
        {"OneChildTooMany", [&] { return children(65535); }, "CommSubscription: node with more than 65534 children"},
    };
    for (const Row& row : rows) {
        const CommMsgBody wire = row.wire();
        for (bool notifying : {false, true}) {
            TestCopy copy;
            CommSubscription::Path path;
            CommMsgParser parser(wire);
            const std::string error = dataErrorOf([&] {
                if (notifying)
                    CommSubscription::load(copy, path, copy.rootNode(), parser);
                else
                    CommSubscription::load(copy.rootNode(), parser);
            });
            EXPECT_EQ(error, row.error) << row.name;
            if (!*row.error) {
                CommMsgBody resync;
                EXPECT_NO_THROW(copy.composeSyncRequest(resync)) << row.name;
            }
        }
    }
}

TEST(CommSubscriptionTree, AccessMisuseRaisesAssert)
{
    const CommMsgBody wire = sampleTree();
    TestCopy copy;
    CommMsgParser parser(wire);
    CommSubscription::load(copy.rootNode(), parser);

    struct Row
    {
        const char* name;
        std::function<void()> act;
    };
    const int throughLeaf[] = {1, 0};
    const int outOfRange[] = {2};
    const int negative[] = {-1};
    const int leaf[] = {1};
    const int node[] = {0};
    const Row rows[] = {
        {"getLeaf of the root", [&] { copy.getLeaf(nullptr, 0); }},
        {"getLeaf of a node", [&] { copy.getLeaf(node, 1); }},
        {"getNodeSize of a leaf", [&] { copy.getNodeSize(leaf, 1); }},
        {"path through a leaf", [&] { copy.isLeaf(throughLeaf, 2); }},
        {"index past the children", [&] { copy.getNodeSize(outOfRange, 1); }},
        {"negative index", [&] { copy.isLeaf(negative, 1); }},
    };
    for (const Row& row : rows)
        EXPECT_THROW(row.act(), PAssert) << row.name;
    EXPECT_EQ(subscrComposedTree(copy), subscrBodyText(wire));
}

TEST(CommSubscriptionTree, FindChildComparesIdsUnsigned)
{
    Node node;
    for (uint32_t id : {1u, 5u, 2147483648u}) {
        node.children.push_back(std::make_unique<Node>());
        node.children.back()->id = id;
    }
    const struct
    {
        uint32_t id;
        int position;
    } rows[] = {{1, 0}, {5, 1}, {2147483648u, 2}, {3, -1}, {0, -1}, {0xFFFFFFFF, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(CommSubscription::_findChild(node, row.id), row.position) << row.id;

    Node leafNode;
    leafNode.isLeaf = CommSubscription::_kindLeaf;
    EXPECT_THROW(CommSubscription::_findChild(leafNode, 1), PAssert);
}

TEST(CommSubscriptionTree, ComposeRefusesOversizedNodesAndBadKinds)
{
    Node big;
    for (uint32_t i = 0; i < 65535; ++i) {
        big.children.push_back(std::make_unique<Node>());
        big.children.back()->id = i;
    }
    CommMsgBody body;
    EXPECT_THROW(CommSubscription::_composeNode(body, big), PAssert);
    big.children.pop_back();
    body.clear();
    CommSubscription::_composeNodeStructure(body, big);
    EXPECT_EQ(body._size(), 2u + 65534u * 11u);

    Node withPlaceholder;
    withPlaceholder.children.push_back(std::make_unique<Node>());
    withPlaceholder.children.back()->isLeaf = CommSubscription::_kindPlaceholder;
    EXPECT_THROW(CommSubscription::_composeNode(body, withPlaceholder), PAssert);
}

TEST(CommSubscriptionTree, InstanceIdIsFourBigEndianWords)
{
    CommSubscription copy(true);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(copy.getInstanceId(), zero, 16), 0);
    copy.setInstanceId(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(copy.getInstanceId()[i], i + 1);
    copy.clear();
    EXPECT_EQ(std::memcmp(copy.getInstanceId(), zero, 16), 0);
}

namespace
{
// A copy whose root holds leaves enough for the history limit, plus one node to delete from.
struct HistoryFixture
{
    explicit HistoryFixture(int percent, int leaves)
    {
        copy.setPercentOfDeletedItems(percent);
        root = &copy.rootNode();
        root->leafCount = leaves;
    }
    Node& addChild(uint32_t id, uint8_t kind)
    {
        root->children.push_back(std::make_unique<Node>());
        root->children.back()->id = id;
        root->children.back()->isLeaf = kind;
        return *root->children.back();
    }
    std::vector<uint32_t> revisions() const
    {
        std::vector<uint32_t> out;
        for (const CommSubscription::_DelItem* item = copy._getDelItemsFirst(); item; item = item->next)
            out.push_back(item->revision);
        return out;
    }
    std::vector<uint32_t> nodeRevisions(const Node& node) const
    {
        std::vector<uint32_t> out;
        for (const CommSubscription::_DelItem* item = node.delItemsFirst; item; item = item->nextInNode)
            out.push_back(item->revision);
        return out;
    }
    TestCopy copy;
    Node* root;
};
}

TEST(CommSubscriptionTree, HistoryOffOnlyRaisesMinRevision)
{
    HistoryFixture f(0, 4);
    Node& leaf = f.addChild(3, CommSubscription::_kindLeaf);
    f.copy._addDelItem(*f.root, leaf, 7);
    f.copy._addDelItem(*f.root, leaf, 9);
    EXPECT_EQ(f.copy.getMinRevision(), 9u);
    EXPECT_EQ(f.copy.getDelItemsCount(), 0);
    EXPECT_EQ(f.copy._getDelItemsFirst(), nullptr);
    EXPECT_THROW(f.copy._addDelItem(*f.root, leaf, 8), PAssert);
}

TEST(CommSubscriptionTree, HistoryIsBoundedByPercentOfLeaves)
{
    HistoryFixture f(50, 4);
    Node& leaf = f.addChild(3, CommSubscription::_kindLeaf);
    for (uint32_t rev = 11; rev <= 15; ++rev)
        f.copy._addDelItem(*f.root, leaf, rev);
    EXPECT_EQ(f.revisions(), (std::vector<uint32_t>{13, 14, 15}));
    EXPECT_EQ(f.nodeRevisions(*f.root), (std::vector<uint32_t>{13, 14, 15}));
    EXPECT_EQ(f.root->delItemsLast->revision, 15u);
    EXPECT_EQ(f.root->delItemsLast->prevInNode->revision, 14u);
    EXPECT_EQ(f.copy.getDelItemsCount(), 3);
    EXPECT_EQ(f.copy.getMinRevision(), 12u);
    EXPECT_EQ(f.root->delItemsFirst->id, 3u);
    EXPECT_EQ(f.root->delItemsFirst->isLeaf, CommSubscription::_kindLeaf);
}

TEST(CommSubscriptionTree, HistorySpansNodesAndSurvivesTheirClearing)
{
    HistoryFixture f(100, 2);
    Node& inner = f.addChild(1, CommSubscription::_kindNode);
    Node leaf;
    leaf.isLeaf = CommSubscription::_kindLeaf;
    f.copy._addDelItem(inner, leaf, 5);
    f.copy._addDelItem(*f.root, leaf, 6);
    f.copy._addDelItem(inner, leaf, 7);
    EXPECT_EQ(f.nodeRevisions(inner), (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(f.nodeRevisions(*f.root), (std::vector<uint32_t>{6}));

    // Limit 2 with three records: the oldest (in inner) goes, inner keeps its newer one.
    f.copy._addDelItem(*f.root, leaf, 8);
    EXPECT_EQ(f.revisions(), (std::vector<uint32_t>{6, 7, 8}));
    EXPECT_EQ(f.nodeRevisions(inner), (std::vector<uint32_t>{7}));
    EXPECT_EQ(f.copy.getMinRevision(), 5u);

    CommSubscription::_clearNode(*f.root);
    EXPECT_TRUE(f.root->children.empty());
    EXPECT_EQ(f.root->leafCount, 0);
    EXPECT_EQ(f.root->delItemsFirst, nullptr);
    for (const CommSubscription::_DelItem* item = f.copy._getDelItemsFirst(); item; item = item->next) {
        EXPECT_EQ(item->node, nullptr);
        EXPECT_EQ(item->nextInNode, nullptr);
    }
    // Detached records leave the list without touching a node.
    f.root->leafCount = 2;
    f.copy._addDelItem(*f.root, leaf, 9);
    EXPECT_EQ(f.revisions(), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(f.nodeRevisions(*f.root), (std::vector<uint32_t>{9}));

    f.root->revision = 20;
    f.copy.clearDelItems();
    EXPECT_EQ(f.copy.getDelItemsCount(), 0);
    EXPECT_EQ(f.root->delItemsFirst, nullptr);
    EXPECT_EQ(f.copy.getMinRevision(), 20u);
}

TEST(CommSubscriptionTree, NegativePercentKeepsOnlyTheLastRecord)
{
    HistoryFixture f(-100, 4);
    Node& leaf = f.addChild(3, CommSubscription::_kindLeaf);
    f.copy._addDelItem(*f.root, leaf, 4);
    f.copy._addDelItem(*f.root, leaf, 5);
    EXPECT_EQ(f.revisions(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(f.copy.getMinRevision(), 4u);
}

TEST(CommSubscriptionTree, ThrowingCallbacksAreLoggedAndSwallowed)
{
    struct Row
    {
        const char* name;
        std::function<void(TestCopy&)> call;
        const char* perrorLine;
        const char* otherLine;
    };
    const CommMsgBody body = subscrTextBody("x");
    const CommSubscription::Path path;
    const Row rows[] = {
        {"nodeAppended", [&](TestCopy& s) { s._nodeAppended(path); },
         "CommSubscription: exception in nodeAppended() caught: callback failed",
         "CommSubscription: unknown exception in nodeAppended() caught"},
        {"leafAppended", [&](TestCopy& s) { s._leafAppended(path, body); },
         "CommSubscription: exception in leafAppended() caught: callback failed",
         "CommSubscription: unknown exception in leafAppended() caught"},
        {"leafUpdated", [&](TestCopy& s) { s._leafUpdated(path, body); },
         "CommSubscription: exception in leafUpdated() caught: callback failed",
         "CommSubscription: exception in leafUpdated() caught"},
        {"leafRemoved", [&](TestCopy& s) { s._leafRemoved(path); },
         "CommSubscription: exception in leafRemoved() caught: callback failed",
         "CommSubscription: exception in leafRemoved() caught"},
        {"nodeRemoved", [&](TestCopy& s) { s._nodeRemoved(path); },
         "CommSubscription: exception in nodeRemoved() caught: callback failed",
         "CommSubscription: exception in nodeRemoved() caught"},
        {"nodeChanged", [&](TestCopy& s) { s._nodeChanged(path); },
         "CommSubscription: exception in nodeChanged() caught: callback failed",
         "CommSubscription: exception in nodeChanged() caught"},
        {"onlineUpdateAttachment", [&](TestCopy& s) { s._onlineUpdateAttachment(1, body); },
         "CommSubscription: exception in onlineUpdateAttachment() caught: callback failed",
         "CommSubscription: exception in onlineUpdateAttachment() caught"},
    };
    for (const Row& row : rows) {
        for (bool perror : {true, false}) {
            CommLogCapture log;
            TestCopy copy;
            copy.throwIn = row.name;
            copy.throwPError = perror;
            EXPECT_NO_THROW(row.call(copy)) << row.name;
            EXPECT_EQ(copy.calls.size(), 1u) << row.name;
            EXPECT_TRUE(log.has(perror ? row.perrorLine : row.otherLine)) << row.name << "\n" << log.text();
        }
    }
}
