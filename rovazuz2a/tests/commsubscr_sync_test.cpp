#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/commsubscr.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/commsubscrtesttree.h"

namespace
{
using Node = CommSubscription::_Node;
using Indexes = CommSubscrTestPublisher::Indexes;

void composeLeaf(CommMsgBody& body, uint32_t id, uint32_t revision, const std::string& text)
{
    body.composeBYTE(0xFF).composeUINT32(id).composeUINT32(revision).composeMsgBody(subscrTextBody(text));
}

void composeNodeHead(CommMsgBody& body, uint32_t id, uint32_t revision, uint16_t children)
{
    body.composeBYTE(0).composeUINT32(id).composeUINT32(revision).composeUINT16(children);
}

void composeId(CommMsgBody& body, const CommSubscription& s)
{
    body._composeFixedBlock(s.getInstanceId(), 16);
}

// Root: node 1 (leaf 2 "two"), leaf 3 "three", leaf 4 "four", node 5 (leaf 6 "six"); revision 10.
void loadSample(CommSubscrTestCopy& copy)
{
    CommMsgBody tree;
    tree.composeUINT16(4);
    composeNodeHead(tree, 1, 2, 1);
    composeLeaf(tree, 2, 2, "two");
    composeLeaf(tree, 3, 3, "three");
    composeLeaf(tree, 4, 4, "four");
    composeNodeHead(tree, 5, 6, 1);
    composeLeaf(tree, 6, 6, "six");
    copy.loadTree(tree, 10);
}

// The answer of responder to requester's plain request.
CommMsgBody plainAnswer(const CommSubscription& responder, const CommSubscription& requester)
{
    CommMsgBody request;
    requester.composeSyncRequest(request);
    CommMsgParser parser(request);
    CommMsgBody answer;
    responder.processSyncRequest(answer, parser);
    return answer;
}

CommMsgBody phase1Answer(const CommSubscription& responder, const CommSubscription& requester)
{
    CommMsgBody request;
    requester.composeSyncRequestExPhase1(request);
    CommMsgParser parser(request);
    CommMsgBody answer;
    responder.processSyncRequestExPhase1(answer, parser);
    return answer;
}

void syncPlain(CommSubscription& requester, const CommSubscription& responder)
{
    const CommMsgBody answer = plainAnswer(responder, requester);
    CommMsgParser parser(answer);
    requester.processSyncResponse(parser);
    EXPECT_TRUE(parser.parseEnded());
}

void apply(CommSubscription& copy, const CommMsgBody& update)
{
    CommMsgParser parser(update);
    copy.processOnlineUpdate(parser);
    EXPECT_TRUE(parser.parseEnded());
}

std::string wholeTreeAnswer(const CommSubscription& s, uint32_t requested)
{
    CommMsgBody body;
    body.composeUINT32(requested).composeUINT32(s.getRootRevision()).composeBYTE('0');
    composeId(body, s);
    CommSubscription::_composeNode(body, s._getRoot());
    return subscrBodyText(body);
}

uint8_t kindOf(const CommMsgBody& answer)
{
    return answer._size() > 8 ? answer._readPtr()[8] : 0;
}
}

TEST(CommSubscriptionSync, EqualCopyGetsEmptyIncrementalAnswer)
{
    CommSubscrTestPublisher pub;
    pub.appendLeaf({}, "a");
    pub.appendNode({});
    pub.appendLeaf({1}, "b");
    CommSubscrRecorder copy;
    syncPlain(copy, pub);
    EXPECT_EQ(subscrComposedTree(copy), subscrComposedTree(pub));

    CommMsgBody expected;
    expected.composeUINT32(3).composeUINT32(3).composeBYTE('U').composeBYTE('0');
    EXPECT_EQ(subscrBodyText(plainAnswer(pub, copy)), subscrBodyText(expected));

    copy.setInstanceId(1, 2, 3, 4);
    EXPECT_EQ(subscrBodyText(plainAnswer(pub, copy)), wholeTreeAnswer(pub, 3));
}

TEST(CommSubscriptionSync, RequesterAheadOfResponderGetsWholeTree)
{
    CommSubscrTestCopy responder;
    loadSample(responder);
    CommSubscrTestCopy requester;
    loadSample(requester);
    requester.rootNode().revision = 12;
    EXPECT_EQ(subscrBodyText(plainAnswer(responder, requester)), wholeTreeAnswer(responder, 12));
    EXPECT_EQ(subscrBodyText(phase1Answer(responder, requester)), wholeTreeAnswer(responder, 12));
}

TEST(CommSubscriptionSync, AnswerCarriesOnlyTheDifference)
{
    CommSubscrTestCopy responder;
    CommMsgBody tree;
    tree.composeUINT16(2);
    composeLeaf(tree, 5, 3, "five, body changed without a revision");
    composeLeaf(tree, 9, 6, "nine");
    responder.loadTree(tree, 10);

    CommMsgBody request;
    request.composeUINT32(8);
    composeId(request, responder);
    request.composeUINT16(2);
    request.composeBYTE(0xFF).composeUINT32(5).composeUINT32(3);
    composeNodeHead(request, 7, 4, 0);

    CommMsgBody answer;
    CommMsgParser parser(request);
    responder.processSyncRequest(answer, parser);
    EXPECT_TRUE(parser.parseEnded());

    CommMsgBody expected;
    expected.composeUINT32(8).composeUINT32(10).composeBYTE('U');
    expected.composeBYTE('D').composeUINT32(7);
    expected.composeBYTE('a').composeUINT32(9).composeUINT32(6).composeMsgBody(subscrTextBody("nine"));
    expected.composeBYTE('0');
    EXPECT_EQ(subscrBodyText(answer), subscrBodyText(expected));
}

TEST(CommSubscriptionSync, AnswerRecursesIntoChangedNodesOnly)
{
    CommSubscrTestCopy requester;
    loadSample(requester);
    CommSubscrTestCopy responder;
    loadSample(responder);
    // Responder: leaf 6 updated at 11, leaf 3 removed at 12, node 13 (leaf 14) added at 14.
    Node& node5 = *responder.rootNode().children[3];
    node5.revision = 11;
    node5.children[0]->revision = 11;
    node5.children[0]->body = subscrTextBody("six'");
    responder.rootNode().children.erase(responder.rootNode().children.begin() + 1);
    CommMsgBody added;
    added.composeUINT16(1);
    composeNodeHead(added, 13, 14, 1);
    composeLeaf(added, 14, 14, "fourteen");
    CommMsgParser addedParser(added);
    Node scratch;
    CommSubscription::load(scratch, addedParser);
    responder.rootNode().children.push_back(std::move(scratch.children[0]));
    responder.rootNode().revision = 14;

    const CommMsgBody answer = plainAnswer(responder, requester);
    CommMsgBody expected;
    expected.composeUINT32(10).composeUINT32(14).composeBYTE('U');
    expected.composeBYTE('d').composeUINT32(3);
    expected.composeBYTE('U').composeUINT32(5).composeUINT32(11);
    expected.composeBYTE('u').composeUINT32(6).composeUINT32(11).composeMsgBody(subscrTextBody("six'"));
    expected.composeBYTE('0');
    expected.composeBYTE('A').composeUINT32(13).composeUINT32(14);
    expected.composeUINT16(1);
    composeLeaf(expected, 14, 14, "fourteen");
    expected.composeBYTE('0');
    EXPECT_EQ(subscrBodyText(answer), subscrBodyText(expected));

    CommMsgParser parser(answer);
    requester.processSyncResponse(parser);
    EXPECT_EQ(subscrComposedTree(requester), subscrComposedTree(responder));
    EXPECT_EQ(requester.getRootRevision(), 14u);
    EXPECT_EQ(requester._getRoot().leafCount, 4);
    EXPECT_EQ(requester.calls, (std::vector<std::string>{"leafRemoved /1", "leafUpdated /2/0 six'", "nodeChanged /"}));
}

TEST(CommSubscriptionSync, FailedIncrementalAnswerFallsBackToWholeTree)
{
    struct Row
    {
        const char* name;
        std::function<void(const CommSubscription&, CommMsgBody&, CommMsgParser&)> answer;
        bool phase1;
        const char* warning;
    };
    const Row rows[] = {
        {"plain", [](const CommSubscription& s, CommMsgBody& b, CommMsgParser& p) { s.processSyncRequest(b, p); },
         false,
         "Warning: exception in CommSubscription::processSyncRequest() - full update will be sent: "
         "'CommSubscription::processSyncRequest2(): isLeaf flags does not match'"},
        {"second phase",
         [](const CommSubscription& s, CommMsgBody& b, CommMsgParser& p) { s.processSyncRequestExPhase2(b, p); },
         false,
         "Warning: exception in CommSubscription::processSyncRequestExPhase2() - full update will be sent: "
         "'CommSubscription::processSyncRequest2(): isLeaf flags does not match'"},
        {"first phase",
         [](const CommSubscription& s, CommMsgBody& b, CommMsgParser& p) { s.processSyncRequestExPhase1(b, p); },
         true,
         "Warning: exception in CommSubscription::processSyncRequestExPhase1() - full update will be sent: "
         "'Assertion failed"},
    };
    for (const Row& row : rows) {
        CommLogCapture log;
        CommSubscrTestCopy responder;
        loadSample(responder);
        responder.setPercentOfDeletedItems(100);
        // A history record of a kind no element has makes the first-phase answer fail.
        Node bad;
        bad.isLeaf = CommSubscription::_kindPlaceholder;
        bad.id = 2;
        responder._addDelItem(responder.rootNode(), bad, 10);

        CommMsgBody request;
        request.composeUINT32(9);
        composeId(request, responder);
        if (!row.phase1) {
            request.composeUINT16(1);
            request.composeBYTE(0xFF).composeUINT32(1).composeUINT32(1); // id 1 is a node here
        }
        CommMsgBody answer;
        answer.composeUINT32(0xCAFE);
        CommMsgParser parser(request);
        row.answer(responder, answer, parser);

        EXPECT_EQ(subscrBodyText(answer).substr(4), wholeTreeAnswer(responder, 9)) << row.name;
        EXPECT_EQ(subscrBodyText(answer).substr(0, 4), std::string("\0\0\xCA\xFE", 4)) << row.name;
        EXPECT_TRUE(log.contains(row.warning)) << row.name << "\n" << log.text();
    }
}

TEST(CommSubscriptionSync, MalformedRequestStructureFallsBack)
{
    CommLogCapture log;
    CommSubscrTestCopy responder;
    loadSample(responder);
    CommMsgBody request;
    request.composeUINT32(10);
    composeId(request, responder);
    request.composeUINT16(2);
    request.composeBYTE(0x01).composeUINT32(1).composeUINT32(1);
    CommMsgBody answer;
    CommMsgParser parser(request);
    responder.processSyncRequest(answer, parser);
    EXPECT_EQ(subscrBodyText(answer), wholeTreeAnswer(responder, 10));
    EXPECT_TRUE(log.contains("'CommSubscription::processSyncRequest2(): unexpected isLeaf flag value'"));

    // A deleted node's structure is skipped with its own check.
    CommMsgBody skipped;
    skipped.composeUINT32(10);
    composeId(skipped, responder);
    skipped.composeUINT16(1);
    composeNodeHead(skipped, 99, 1, 1);
    skipped.composeBYTE(0x02).composeUINT32(1).composeUINT32(1);
    CommMsgBody answer2;
    CommMsgParser parser2(skipped);
    responder.processSyncRequest(answer2, parser2);
    EXPECT_EQ(subscrBodyText(answer2), wholeTreeAnswer(responder, 10));
    EXPECT_TRUE(log.contains("'CommSubscription::processSyncRequest(): unexpected isLeaf flag value'"));
}

TEST(CommSubscriptionSync, ShortHistoryAnswersX)
{
    CommSubscrTestCopy responder;
    loadSample(responder);
    Node gone;
    responder.rootNode().revision = 12;
    responder._addDelItem(responder.rootNode(), gone, 12); // no history kept: minRevision 12
    CommSubscrTestCopy requester;
    loadSample(requester);
    requester.rootNode().revision = 11;
    const std::string before = subscrComposedTree(requester);

    const CommMsgBody answer = phase1Answer(responder, requester);
    CommMsgBody expected;
    expected.composeUINT32(11).composeUINT32(12).composeBYTE('X');
    EXPECT_EQ(subscrBodyText(answer), subscrBodyText(expected));

    CommMsgParser parser(answer);
    EXPECT_FALSE(requester.processSyncResponseEx(parser));
    EXPECT_EQ(requester.getRootRevision(), 11u);
    EXPECT_EQ(subscrComposedTree(requester), before);
    EXPECT_TRUE(requester.calls.empty());
}

TEST(CommSubscriptionSync, FirstPhaseSkipsElementsBornAndGoneSinceTheRequest)
{
    CommSubscrTestPublisher pub;
    pub.appendLeaf({}, "a");
    pub.appendNode({});
    pub.appendLeaf({1}, "b");
    CommSubscrRecorder shared;
    shared.setPercentOfDeletedItems(100);
    syncPlain(shared, pub);
    CommSubscrRecorder lagging;
    syncPlain(lagging, pub);

    pub.startUpdate();
    pub.appendLeaf({1}, "born");
    pub.removeLeaf({1, 1});
    pub.removeLeaf({1, 0});
    apply(shared, pub.finishUpdate());

    const CommMsgBody answer = phase1Answer(shared, lagging);
    CommMsgBody expected;
    expected.composeUINT32(3).composeUINT32(6).composeBYTE('U');
    expected.composeBYTE('V').composeUINT32(2).composeUINT32(6);
    expected.composeBYTE('d').composeUINT32(3); // not 'd' 4: the requester never had it
    expected.composeBYTE('0').composeBYTE('0');
    EXPECT_EQ(subscrBodyText(answer), subscrBodyText(expected));

    CommMsgParser parser(answer);
    EXPECT_TRUE(lagging.processSyncResponseEx(parser));
    EXPECT_EQ(subscrComposedTree(lagging), subscrComposedTree(pub));
    EXPECT_EQ(lagging.getRootRevision(), 6u);
    EXPECT_EQ(lagging.calls.back(), "leafRemoved /1/0");
}

TEST(CommSubscriptionSync, ResponseForAnotherRevisionChangesNothing)
{
    for (bool extended : {false, true}) {
        CommSubscrTestCopy copy;
        loadSample(copy);
        copy.rootNode().revision = 9;
        CommMsgBody response;
        response.composeUINT32(8).composeUINT32(12).composeBYTE('U').composeBYTE('0');
        CommMsgParser parser(response);
        try {
            if (extended)
                copy.processSyncResponseEx(parser);
            else
                copy.processSyncResponse(parser);
            ADD_FAILURE() << "no error";
        } catch (const _CommSubscrDataError& e) {
            EXPECT_STREQ(e.message(), "CommSubscription: unexpected root revision in syncResponse");
        }
        EXPECT_EQ(copy.getRootRevision(), 9u);
    }
}

// A whole tree whose siblings the id search cannot walk is refused before the copy takes it.
TEST(CommSubscriptionSync, WholeTreeWithSiblingsOutOfOrderIsRefused)
{
    for (bool extended : {false, true}) {
        CommSubscrTestCopy copy;
        loadSample(copy);
        CommMsgBody response;
        response.composeUINT32(10).composeUINT32(12).composeBYTE('0');
        const uint8_t instance[16] = {};
        response._composeFixedBlock(instance, sizeof instance);
        response.composeUINT16(2);
        for (uint32_t id : {7u, 6u})
            response.composeBYTE(0xFF).composeUINT32(id).composeUINT32(id).composeMsgBody(subscrTextBody("x"));
        CommMsgParser parser(response);
        EXPECT_EQ(dataErrorOf([&] {
                      if (extended)
                          copy.processSyncResponseEx(parser);
                      else
                          copy.processSyncResponse(parser);
                  }),
                  "CommSubscription::load(): children ids not ascending")
            << extended;
    }
}

TEST(CommSubscriptionSync, ApplyErrorsNameTheCommand)
{
    enum Kind
    {
        Data,
        Internal
    };
    struct Row
    {
        const char* name;
        bool extended;
        std::function<void(CommMsgBody&)> commands; // after requested, new revision and kind
        const char* text;
        Kind kind;
    };
    auto list = [](std::function<void(CommMsgBody&)> f) {
        return [f](CommMsgBody& b) {
            b.composeBYTE('U');
            f(b);
        };
    };
    const std::string leafBody = "x";
    const Row rows[] = {
        {"unknown kind", false, [](CommMsgBody& b) { b.composeBYTE('Z'); },
         "CommSubscription::processSyncResponse: Unknown command", Internal},
        {"unknown kind, extended", true, [](CommMsgBody& b) { b.composeBYTE('Z'); },
         "CommSubscription::processSyncResponse: Unknown command", Internal},
        {"delete unknown node", false, list([](CommMsgBody& b) { b.composeBYTE('D').composeUINT32(8); }),
         "CommSubscription::processSyncResponse: node to be deleted not found", Data},
        {"delete leaf as node", false, list([](CommMsgBody& b) { b.composeBYTE('D').composeUINT32(3); }),
         "CommSubscription::processSyncResponse: node expected", Data},
        {"delete unknown leaf", true, list([](CommMsgBody& b) { b.composeBYTE('d').composeUINT32(8); }),
         "CommSubscription::processSyncResponse: leaf to be deleted not found", Data},
        {"delete node as leaf", false, list([](CommMsgBody& b) { b.composeBYTE('d').composeUINT32(1); }),
         "CommSubscription::processSyncResponse: leaf expected", Data},
        {"update unknown node", false,
         list([](CommMsgBody& b) { b.composeBYTE('U').composeUINT32(8).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: node to be updated not found", Data},
        {"update leaf as node", true,
         list([](CommMsgBody& b) { b.composeBYTE('U').composeUINT32(3).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: leaf cannot be changed to node in update", Data},
        {"update unknown leaf", false,
         list([](CommMsgBody& b) { b.composeBYTE('u').composeUINT32(8).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: leaf to be updated not found", Data},
        {"update node as leaf", false,
         list([](CommMsgBody& b) { b.composeBYTE('u').composeUINT32(1).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: node cannot be changed to leaf in update", Data},
        {"add existing node", false,
         list([](CommMsgBody& b) { b.composeBYTE('A').composeUINT32(3).composeUINT32(11).composeUINT16(0); }),
         "CommSubscription::processSyncResponse: node to be added is not a new one", Internal},
        {"add existing leaf", false,
         list([&](CommMsgBody& b) {
             b.composeBYTE('a').composeUINT32(1).composeUINT32(11).composeMsgBody(subscrTextBody(leafBody));
         }),
         "CommSubscription::processSyncResponse: leaf to be added is not a new one", Internal},
        {"add existing node, extended", true,
         list([](CommMsgBody& b) { b.composeBYTE('A').composeUINT32(3).composeUINT32(11).composeUINT16(0); }),
         "CommSubscription::processSyncResponse: node to be added is not a new one", Internal},
        {"add existing leaf, extended", true,
         list([&](CommMsgBody& b) {
             b.composeBYTE('a').composeUINT32(1).composeUINT32(11).composeMsgBody(subscrTextBody(leafBody));
         }),
         "CommSubscription::processSyncResponse: leaf to be added is not a new one", Internal},
        {"add-or-update leaf as node", true,
         list([](CommMsgBody& b) { b.composeBYTE('V').composeUINT32(3).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: leaf cannot be changed to node in update", Data},
        {"add-or-update node as leaf", true,
         list([&](CommMsgBody& b) {
             b.composeBYTE('v').composeUINT32(1).composeUINT32(11).composeMsgBody(subscrTextBody(leafBody));
         }),
         "CommSubscription::processSyncResponse: node cannot be changed to leaf in update", Data},
        {"add-or-update in a plain answer", false,
         list([](CommMsgBody& b) { b.composeBYTE('V').composeUINT32(3).composeUINT32(11); }),
         "CommSubscription::processSyncResponse: Unknown syncResponse command", Internal},
        {"reorder in an extended answer", true,
         list([](CommMsgBody& b) { b.composeBYTE('R').composeUINT16(0); }),
         "CommSubscription::processSyncResponse: Unknown syncResponse command", Internal},
        {"unknown command", false, list([](CommMsgBody& b) { b.composeBYTE('q'); }),
         "CommSubscription::processSyncResponse: Unknown syncResponse command", Internal},
        {"reorder announcing an element never added", false,
         list([](CommMsgBody& b) {
             b.composeBYTE('R').composeUINT16(2).composeUINT32(4).composeUINT32(6).composeBYTE('0');
         }),
         "CommSubscription::processSyncResponse: new node was not added", Internal},
        {"reorder out of order", false,
         list([](CommMsgBody& b) { b.composeBYTE('R').composeUINT16(2).composeUINT32(4).composeUINT32(3); }),
         "CommSubscription::processSyncResponse: reorder ids not ascending", Data},
    };
    for (const Row& row : rows) {
        CommSubscrTestCopy copy;
        loadSample(copy);
        CommMsgBody response;
        response.composeUINT32(10).composeUINT32(11);
        row.commands(response);
        CommMsgParser parser(response);
        auto act = [&] {
            if (row.extended)
                copy.processSyncResponseEx(parser);
            else
                copy.processSyncResponse(parser);
        };
        try {
            act();
            ADD_FAILURE() << row.name << ": no error";
        } catch (const PAssert& e) {
            ADD_FAILURE() << row.name << ": " << e.message();
        } catch (const _CommSubscrDataError& e) {
            EXPECT_EQ(row.kind, Data) << row.name;
            EXPECT_STREQ(e.message(), row.text) << row.name;
        } catch (const PInternalError& e) {
            EXPECT_EQ(row.kind, Internal) << row.name;
            EXPECT_STREQ(e.message(), row.text) << row.name;
        }
    }
}

TEST(CommSubscriptionSync, ReorderKeepsNamedChildrenAndFillsNewOnes)
{
    CommSubscrTestCopy copy;
    loadSample(copy);
    CommMsgBody response;
    response.composeUINT32(10).composeUINT32(20).composeBYTE('U');
    response.composeBYTE('R').composeUINT16(5);
    for (uint32_t id : {3, 3, 5, 7, 8})
        response.composeUINT32(id);
    response.composeBYTE('a').composeUINT32(7).composeUINT32(20).composeMsgBody(subscrTextBody("seven"));
    response.composeBYTE('A').composeUINT32(8).composeUINT32(19).composeUINT16(1);
    composeLeaf(response, 9, 19, "nine");
    response.composeBYTE('0');
    CommMsgParser parser(response);
    copy.processSyncResponse(parser);

    CommMsgBody expected;
    expected.composeUINT16(4);
    composeLeaf(expected, 3, 3, "three");
    composeNodeHead(expected, 5, 6, 1);
    composeLeaf(expected, 6, 6, "six");
    composeLeaf(expected, 7, 20, "seven");
    composeNodeHead(expected, 8, 19, 1);
    composeLeaf(expected, 9, 19, "nine");
    EXPECT_EQ(subscrComposedTree(copy), subscrBodyText(expected));
    EXPECT_EQ(copy.calls, std::vector<std::string>{"nodeChanged /"});
    EXPECT_EQ(copy._getRoot().leafCount, 4);
    EXPECT_EQ(copy.getRootRevision(), 20u);
}

TEST(CommSubscriptionSync, FailedReorderLeavesTheChildrenInPlace)
{
    const struct
    {
        const char* name;
        std::vector<uint32_t> ids;
        uint16_t count;
    } rows[] = {{"out of order", {1, 4, 3}, 3}, {"truncated", {1, 4}, 3}};
    for (const auto& row : rows) {
        CommSubscrTestCopy copy;
        loadSample(copy);
        const std::string before = subscrComposedTree(copy);
        CommMsgBody response;
        response.composeUINT32(10).composeUINT32(11).composeBYTE('U').composeBYTE('R').composeUINT16(row.count);
        for (uint32_t id : row.ids)
            response.composeUINT32(id);
        CommMsgParser parser(response);
        EXPECT_THROW(copy.processSyncResponse(parser), PInternalError) << row.name;
        EXPECT_EQ(subscrComposedTree(copy), before) << row.name;
    }
}

TEST(CommSubscriptionSync, PlainApplyReportsInWireOrder)
{
    CommSubscrTestCopy copy;
    loadSample(copy);
    CommMsgBody response;
    response.composeUINT32(10).composeUINT32(12).composeBYTE('U');
    response.composeBYTE('D').composeUINT32(1);
    response.composeBYTE('d').composeUINT32(3);
    response.composeBYTE('u').composeUINT32(4).composeUINT32(11).composeMsgBody(subscrTextBody("x"));
    response.composeBYTE('U').composeUINT32(5).composeUINT32(12);
    response.composeBYTE('a').composeUINT32(7).composeUINT32(12).composeMsgBody(subscrTextBody("y"));
    response.composeBYTE('0');
    response.composeBYTE('a').composeUINT32(9).composeUINT32(9).composeMsgBody(subscrTextBody("z"));
    response.composeBYTE('0');
    CommMsgParser parser(response);
    copy.processSyncResponse(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(copy.calls, (std::vector<std::string>{"nodeRemoved /0", "leafRemoved /0", "leafUpdated /0 x",
                                                    "nodeChanged /1", "nodeChanged /"}));
    EXPECT_EQ(copy._getRoot().leafCount, 4);
    EXPECT_EQ(copy._getRoot().children[1]->leafCount, 2);
    EXPECT_EQ(copy.getRootRevision(), 12u);
}

TEST(CommSubscriptionSync, ExtendedApplyReportsEveryElement)
{
    CommSubscrTestCopy copy;
    loadSample(copy);
    CommMsgBody response;
    response.composeUINT32(10).composeUINT32(14).composeBYTE('U');
    response.composeBYTE('V').composeUINT32(5).composeUINT32(12);
    response.composeBYTE('v').composeUINT32(6).composeUINT32(11).composeMsgBody(subscrTextBody("six'"));
    response.composeBYTE('v').composeUINT32(8).composeUINT32(12).composeMsgBody(subscrTextBody("eight"));
    response.composeBYTE('0');
    response.composeBYTE('V').composeUINT32(10).composeUINT32(13);
    response.composeBYTE('a').composeUINT32(11).composeUINT32(13).composeMsgBody(subscrTextBody("eleven"));
    response.composeBYTE('0');
    response.composeBYTE('A').composeUINT32(12).composeUINT32(14).composeUINT16(1);
    composeLeaf(response, 13, 14, "thirteen");
    response.composeBYTE('d').composeUINT32(3);
    response.composeBYTE('0');
    CommMsgParser parser(response);
    EXPECT_TRUE(copy.processSyncResponseEx(parser));
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(copy.calls, (std::vector<std::string>{"leafUpdated /3/0 six'", "leafAppended /3 eight", "nodeAppended /",
                                                    "leafAppended /4 eleven", "nodeAppended /",
                                                    "leafAppended /5 thirteen", "leafRemoved /1"}));
    EXPECT_EQ(copy._getRoot().leafCount, 6);
    EXPECT_EQ(copy.getRootRevision(), 14u);
}

TEST(CommSubscriptionSync, WholeTreeAnswers)
{
    CommSubscrTestPublisher pub;
    pub.appendNode({});
    pub.appendLeaf({0}, "a");
    pub.appendLeaf({}, "b");

    CommSubscrTestCopy plain;
    loadSample(plain);
    plain.setInstanceId(7, 7, 7, 7);
    plain.setPercentOfDeletedItems(100);
    Node gone;
    plain._addDelItem(plain.rootNode(), gone, 10);
    syncPlain(plain, pub);
    EXPECT_EQ(plain.calls, std::vector<std::string>{"nodeChanged /"});
    EXPECT_EQ(subscrComposedTree(plain), subscrComposedTree(pub));
    EXPECT_EQ(std::memcmp(plain.getInstanceId(), pub.getInstanceId(), 16), 0);
    EXPECT_EQ(plain._getRoot().leafCount, 2);
    EXPECT_EQ(plain.getDelItemsCount(), 0);
    EXPECT_EQ(plain.getMinRevision(), 3u);

    CommSubscrRecorder extended;
    const CommMsgBody answer = phase1Answer(pub, extended);
    CommMsgParser parser(answer);
    EXPECT_TRUE(extended.processSyncResponseEx(parser));
    EXPECT_EQ(extended.calls, (std::vector<std::string>{"nodeAppended /", "leafAppended /0 a", "leafAppended / b"}));
    EXPECT_EQ(subscrComposedTree(extended), subscrComposedTree(pub));

    CommMsgBody full;
    pub.composeFullSyncResponse(full, 77);
    EXPECT_EQ(subscrBodyText(full), wholeTreeAnswer(pub, 77));
}

TEST(CommSubscriptionSync, OnlineUpdateForAnotherRevisionIsRefused)
{
    CommSubscrTestCopy copy;
    loadSample(copy);
    copy.rootNode().revision = 0x20;
    CommMsgBody update;
    update.composeUINT32(0x1F).composeBYTE('0').composeUINT32(0x1F);
    CommMsgParser parser(update);
    try {
        copy.processOnlineUpdate(parser);
        ADD_FAILURE() << "no error";
    } catch (const _CommSubscrDataError& e) {
        EXPECT_STREQ(e.message(), "CommSubscription::processOnlineUpdate: Unexpected root revision, expected 20, got 1F");
    }
    EXPECT_EQ(copy.getRootRevision(), 0x20u);
}

TEST(CommSubscriptionSync, OnlineUpdateNumbersItsChanges)
{
    CommSubscrTestCopy copy;
    CommMsgBody tree;
    tree.composeUINT16(1);
    composeLeaf(tree, 1, 1, "first");
    copy.loadTree(tree, 40);

    CommMsgBody update;
    update.composeUINT32(40);
    update.composeBYTE('a').composeUINT16(0).composeMsgBody(subscrTextBody("B"));
    update.composeBYTE('!').composeUINT32(7).composeMsgBody(subscrTextBody("att"));
    update.composeBYTE('u').composeUINT16(1).composeUINT16(1).composeMsgBody(subscrTextBody("C"));
    update.composeBYTE('0').composeUINT32(42);
    apply(copy, update);

    const Node& leaf = *copy._getRoot().children[1];
    EXPECT_EQ(leaf.id, 41u);
    EXPECT_EQ(leaf.revision, 42u);
    EXPECT_EQ(copy.getRootRevision(), 42u);
    EXPECT_EQ(copy._getRoot().leafCount, 1); // online updates leave the counts alone
    EXPECT_EQ(copy.calls,
              (std::vector<std::string>{"leafAppended / B", "onlineUpdateAttachment 7 att", "leafUpdated /1 C"}));
}

TEST(CommSubscriptionSync, ThrowingCallbackDoesNotStopTheUpdate)
{
    CommLogCapture log;
    CommSubscrTestCopy copy;
    loadSample(copy);
    copy.throwIn = "leafUpdated";
    copy.throwPError = false;
    CommMsgBody update;
    update.composeUINT32(10);
    update.composeBYTE('u').composeUINT16(1).composeUINT16(1).composeMsgBody(subscrTextBody("new"));
    update.composeBYTE('d').composeUINT16(0).composeUINT16(2);
    update.composeBYTE('0').composeUINT32(12);
    apply(copy, update);
    EXPECT_EQ(copy.calls, (std::vector<std::string>{"leafUpdated /1 new", "leafRemoved /2"}));
    EXPECT_TRUE(log.has("CommSubscription: exception in leafUpdated() caught"));
    EXPECT_EQ(copy.getRootRevision(), 12u);
}

TEST(CommSubscriptionSync, OnlineUpdateErrors)
{
    struct Row
    {
        const char* name;
        std::function<void(CommMsgBody&)> commands; // after the base revision 10
        const char* text;
        bool internal = false; // PInternalError rather than a data error
    };
    auto path = [](CommMsgBody& b, std::initializer_list<uint16_t> indexes) {
        b.composeUINT16(static_cast<uint16_t>(indexes.size()));
        for (uint16_t i : indexes)
            b.composeUINT16(i);
    };
    const Row rows[] = {
        {"append below a leaf", [&](CommMsgBody& b) { path(b.composeBYTE('A'), {1}); },
         "CommSubscription::processOnlineUpdate: Node expected"},
        {"append a leaf below a leaf",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('a'), {2});
             b.composeMsgBody(subscrTextBody("x"));
         },
         "CommSubscription::processOnlineUpdate: Node expected"},
        {"path through a leaf", [&](CommMsgBody& b) { path(b.composeBYTE('A'), {1, 0}); },
         "CommSubscription::processOnlineUpdate: Node expected"},
        {"path index past the children", [&](CommMsgBody& b) { path(b.composeBYTE('A'), {4}); },
         "CommSubscription::processOnlineUpdate: invalid node index"},
        {"delete index past the children",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('D'), {});
             b.composeUINT16(4);
         },
         "CommSubscription::processOnlineUpdate: invalid node index"},
        {"delete a leaf as node",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('D'), {});
             b.composeUINT16(1);
         },
         "CommSubscription::processOnlineUpdate: Node expected"},
        {"delete a node as leaf",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('d'), {});
             b.composeUINT16(0);
         },
         "CommSubscription::processOnlineUpdate: Leaf expected"},
        {"delete below a leaf",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('d'), {1});
             b.composeUINT16(0);
         },
         "CommSubscription::processOnlineUpdate: Node expected"},
        {"update a node",
         [&](CommMsgBody& b) {
             path(b.composeBYTE('u'), {0});
             b.composeMsgBody(subscrTextBody("x"));
         },
         "CommSubscription::processOnlineUpdate: Leaf expected"},
        {"wrong final revision", [&](CommMsgBody& b) { path(b.composeBYTE('A'), {}); b.composeBYTE('0').composeUINT32(10); },
         "CommSubscription::processOnlineUpdate: Invalid post-update root revision"},
        {"unknown command", [](CommMsgBody& b) { b.composeBYTE('U'); },
         "CommSubscription::processOnlineUpdate: Unknown command", true},
        {"path of depth 17",
         [](CommMsgBody& b) {
             b.composeBYTE('A').composeUINT16(17);
             for (int i = 0; i < 17; ++i)
                 b.composeUINT16(0);
         },
         "CommSubscription::processOnlineUpdate: path deeper than 16 levels"},
    };
    for (const Row& row : rows) {
        CommSubscrTestCopy copy;
        loadSample(copy);
        CommMsgBody update;
        update.composeUINT32(10);
        row.commands(update);
        CommMsgParser parser(update);
        try {
            copy.processOnlineUpdate(parser);
            ADD_FAILURE() << row.name;
        } catch (const PAssert& e) {
            ADD_FAILURE() << row.name << ": " << e.message();
        } catch (const _CommSubscrDataError& e) {
            EXPECT_FALSE(row.internal) << row.name;
            EXPECT_STREQ(e.message(), row.text) << row.name;
        } catch (const PInternalError& e) {
            EXPECT_TRUE(row.internal) << row.name;
            EXPECT_STREQ(e.message(), row.text) << row.name;
        }
    }
}

TEST(CommSubscriptionSync, DeleteReportBelowDepthFifteenIsADataError)
{
    CommMsgBody chain;
    for (int i = 0; i < 16; ++i)
        chain.composeUINT16(1).composeBYTE(0).composeUINT32(i + 1).composeUINT32(i + 1);
    chain.composeUINT16(0);
    for (int depth : {14, 15}) {
        CommSubscrTestCopy copy;
        copy.loadTree(chain, 20);
        CommMsgBody update;
        update.composeUINT32(20).composeBYTE('D').composeUINT16(static_cast<uint16_t>(depth));
        for (int i = 0; i < depth; ++i)
            update.composeUINT16(0);
        update.composeUINT16(0).composeBYTE('0').composeUINT32(21);
        CommMsgParser parser(update);
        if (depth == 15) {
            EXPECT_EQ(dataErrorOf([&] { copy.processOnlineUpdate(parser); }),
                      "CommSubscription: path deeper than 15 levels");
        } else {
            copy.processOnlineUpdate(parser);
            EXPECT_EQ(copy.calls, std::vector<std::string>{"nodeRemoved /0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"});
        }
    }
}

TEST(CommSubscriptionSync, OnTheFlyReadingSeesOnlyAttachments)
{
    struct Attachments : CommSubscription::OnTheFlyCallback
    {
        void onlineUpdateAttachment(uint32_t value, const CommMsgBody& body) override
        {
            seen.push_back(std::to_string(value) + " " + CommSubscrRecorder::leafText(body));
        }
        std::vector<std::string> seen;
    };
    CommSubscrTestPublisher pub;
    pub.appendNode({});
    pub.appendLeaf({0}, "a");
    pub.startUpdate();
    pub.attach(1, subscrTextBody("one"));
    pub.appendLeaf({0}, "b");
    pub.updateLeaf({0, 0}, "c");
    pub.appendNode({});
    pub.removeLeaf({0, 1});
    pub.attach(2, subscrTextBody("two"));
    pub.removeNode({1});
    const CommMsgBody update = pub.finishUpdate();

    Attachments callback;
    CommMsgParser parser(update);
    CommSubscription::parseMessageOnTheFly(callback, parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_EQ(callback.seen, (std::vector<std::string>{"1 one", "2 two"}));

    CommMsgBody bad;
    bad.composeUINT32(3).composeBYTE('U');
    CommMsgParser badParser(bad);
    EXPECT_EQ(errorOf([&] { CommSubscription::parseMessageOnTheFly(callback, badParser); }),
              "CommSubscription::parseMessageOnTheFly: Unknown command");
}

TEST(CommSubscriptionSync, ClearedCopyResynchronisesFromScratch)
{
    CommSubscrTestPublisher pub;
    pub.appendLeaf({}, "a");
    CommSubscrRecorder copy;
    syncPlain(copy, pub);
    copy.clear();
    EXPECT_EQ(copy.getRootRevision(), 0u);
    EXPECT_EQ(copy.getNodeSize(nullptr, 0), 0);
    pub.appendLeaf({}, "b");
    syncPlain(copy, pub);
    EXPECT_EQ(subscrComposedTree(copy), subscrComposedTree(pub));
}

namespace
{
// Leaf bodies an incremental answer carries ('a', 'u', 'v', and leaves inside 'A' subtrees).
int leafBodiesInList(CommMsgParser& parser)
{
    int bodies = 0;
    for (;;) {
        uint8_t code;
        uint32_t id;
        uint32_t revision;
        parser.parseBYTE(code);
        switch (code) {
        case '0':
            return bodies;
        case 'D':
        case 'd':
            parser.parseUINT32(id);
            break;
        case 'a':
        case 'u':
        case 'v':
            parser.parseUINT32(id).parseUINT32(revision).skipMsgBody();
            ++bodies;
            break;
        case 'U':
        case 'V':
            parser.parseUINT32(id).parseUINT32(revision);
            bodies += leafBodiesInList(parser);
            break;
        case 'A': {
            parser.parseUINT32(id).parseUINT32(revision);
            Node scratch;
            CommSubscription::load(scratch, parser);
            bodies += scratch.leafCount;
            break;
        }
        default:
            ADD_FAILURE() << "command " << code;
            return bodies;
        }
    }
}

int leafBodiesInAnswer(const CommMsgBody& answer)
{
    CommMsgParser parser(answer);
    uint32_t requested;
    uint32_t revision;
    uint8_t kind;
    parser.parseUINT32(requested).parseUINT32(revision).parseBYTE(kind);
    EXPECT_EQ(kind, 'U');
    return leafBodiesInList(parser);
}
}

// A publisher's tree through many random changes: every copy that follows the updates stays
// byte-equal to it, and copies that missed some catch up with answers that carry only the change.
TEST(CommSubscriptionSync, RandomChangesKeepEveryCopyEqual)
{
    std::mt19937 rng(20261216);
    CommSubscrTestPublisher pub;
    for (int i = 0; i < 40; ++i)
        pub.randomChange(rng);

    CommSubscrRecorder follower;
    syncPlain(follower, pub);
    CommSubscrRecorder shared; // the routing table's copy, with a deletion history
    shared.setPercentOfDeletedItems(50);
    syncPlain(shared, pub);
    CommSubscrRecorder lagPlain;
    syncPlain(lagPlain, pub);
    CommSubscrRecorder lagExtended;
    syncPlain(lagExtended, pub);

    int incrementalFirstPhase = 0;
    for (int step = 0; step < 1000;) {
        pub.startUpdate();
        const int changes = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < changes; ++i, ++step)
            pub.randomChange(rng);
        if (rng() % 4 == 0)
            pub.attach(step, subscrTextBody("attachment"));
        const CommMsgBody update = pub.finishUpdate();
        apply(follower, update);
        apply(shared, update);
        ASSERT_EQ(subscrComposedTree(follower), subscrComposedTree(pub)) << "step " << step;
        ASSERT_EQ(follower.getRootRevision(), pub.getRootRevision());

        if (step % 50 >= 3)
            continue;
        // Every 50 changes the lagging copies catch up after their gap.
        const uint32_t gap = pub.getRootRevision() - lagPlain.getRootRevision();
        const CommMsgBody plain = plainAnswer(shared, lagPlain);
        EXPECT_LE(leafBodiesInAnswer(plain), static_cast<int>(gap));
        CommMsgParser plainParser(plain);
        lagPlain.processSyncResponse(plainParser);
        ASSERT_EQ(subscrComposedTree(lagPlain), subscrComposedTree(pub)) << "step " << step;
        EXPECT_EQ(lagPlain._getRoot().leafCount, pub.leavesBelow(pub._getRoot()));

        CommMsgBody answer = phase1Answer(shared, lagExtended);
        CommMsgParser parser(answer);
        if (lagExtended.processSyncResponseEx(parser)) {
            ++incrementalFirstPhase;
            EXPECT_EQ(kindOf(answer), 'U');
            EXPECT_LE(leafBodiesInAnswer(answer), static_cast<int>(gap));
        } else {
            answer.clear();
            CommMsgBody request;
            lagExtended.composeSyncRequest(request);
            CommMsgParser requestParser(request);
            shared.processSyncRequestExPhase2(answer, requestParser);
            CommMsgParser second(answer);
            EXPECT_TRUE(lagExtended.processSyncResponseEx(second));
        }
        ASSERT_EQ(subscrComposedTree(lagExtended), subscrComposedTree(pub)) << "step " << step;
        ASSERT_EQ(lagExtended.getRootRevision(), pub.getRootRevision());
    }
    EXPECT_GT(incrementalFirstPhase, 0);
    EXPECT_GT(pub.leavesBelow(pub._getRoot()), 50);
}
