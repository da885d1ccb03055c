#ifndef rovazuz2a_tests_commclisubscrtest_h_included
#define rovazuz2a_tests_commclisubscrtest_h_included

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commclisubscr.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "rovazuz2a/tests/commsubscrtesttree.h"

// What the tests of subscriber and publisher pools share.

// A subscriber that records its callbacks as lines: the tree callbacks as CommSubscrRecorder
// writes them, and "beginTrans", "commitTrans", "synchronized", "desynchronized",
// "closed <code> <text>". A callback named in throwIn throws after recording.
class RecordingSubscriber : public CommClientSubscriber
{
public:
    void nodeAppended(const Path& p) override { record("nodeAppended " + subscrPathText(p)); }
    void leafAppended(const Path& p, const CommMsgBody& b) override
    {
        record("leafAppended " + subscrPathText(p) + " " + CommSubscrRecorder::leafText(b));
    }
    void leafUpdated(const Path& p, const CommMsgBody& b) override
    {
        record("leafUpdated " + subscrPathText(p) + " " + CommSubscrRecorder::leafText(b));
    }
    void leafRemoved(const Path& p) override { record("leafRemoved " + subscrPathText(p)); }
    void nodeRemoved(const Path& p) override { record("nodeRemoved " + subscrPathText(p)); }
    void nodeChanged(const Path& p) override { record("nodeChanged " + subscrPathText(p)); }
    void onlineUpdateAttachment(uint32_t value, const CommMsgBody& b) override
    {
        record("onlineUpdateAttachment " + std::to_string(value) + " " + CommSubscrRecorder::leafText(b));
    }
    void beginTrans() override { record("beginTrans"); }
    void commitTrans() override { record("commitTrans"); }
    void synchronized() override { record("synchronized"); }
    void desynchronized() override { record("desynchronized"); }
    bool closed(uint16_t errCode, const char* errMsg) override
    {
        record("closed " + std::to_string(errCode) + " " + errMsg);
        return stayClosed >= 0 ? stayClosed != 0 : CommClientSubscriber::closed(errCode, errMsg);
    }

    // The events since the last call.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::string throwIn;
    bool throwPError = true;
    int stayClosed = -1; // -1: the default decision

private:
    void record(const std::string& line)
    {
        calls.push_back(line);
        if (throwIn.empty() || line.compare(0, throwIn.size(), throwIn) != 0)
            return;
        if (throwPError)
            throw PInternalError("callback failed");
        throw 7;
    }
};

// Paths as the tests write them.
using PathIndexes = std::vector<int>;

// A publisher whose changes the tests name by index vectors; each change is its own update.
class TestPublisher : public CommServerPublisher
{
public:
    int appendNode(const PathIndexes& path)
    {
        return inUpdate(
            [&](UpdateMsg* u) { return CommServerPublisher::appendNode(path.data(), int(path.size()), u); });
    }
    int appendLeaf(const PathIndexes& path, const std::string& text)
    {
        CommMsgBody body = subscrTextBody(text);
        return inUpdate(
            [&](UpdateMsg* u) { return CommServerPublisher::appendLeaf(path.data(), int(path.size()), body, u); });
    }
    void updateLeaf(const PathIndexes& path, const std::string& text)
    {
        CommMsgBody body = subscrTextBody(text);
        inUpdate([&](UpdateMsg* u) {
            CommServerPublisher::updateLeaf(path.data(), int(path.size()), body, u);
            return 0;
        });
    }
    void removeLeaf(const PathIndexes& path)
    {
        inUpdate([&](UpdateMsg* u) {
            CommServerPublisher::removeLeaf(path.data(), int(path.size()), u);
            return 0;
        });
    }
    void removeNode(const PathIndexes& path)
    {
        inUpdate([&](UpdateMsg* u) {
            CommServerPublisher::removeNode(path.data(), int(path.size()), u);
            return 0;
        });
    }

    // One random change somewhere in the tree (append, update or remove of nodes and leaves, now
    // and then with an attachment); elements reach at most maxDepth levels below the root.
    // Returns a text naming the change.
    std::string randomChange(std::mt19937& rng, int maxDepth);

private:
    template <class F>
    int inUpdate(F change)
    {
        UpdateMsg update;
        startUpdateMsg(update);
        const int result = change(&update);
        finishUpdateMsg(update);
        postUpdate(update);
        return result;
    }
};

inline std::string TestPublisher::randomChange(std::mt19937& rng, int maxDepth)
{
    std::vector<PathIndexes> nodes;
    std::vector<PathIndexes> pending{PathIndexes{}};
    while (!pending.empty()) {
        PathIndexes at = pending.back();
        pending.pop_back();
        nodes.push_back(at);
        const int size = getNodeSize(at.data(), int(at.size()));
        for (int i = 0; i < size; ++i) {
            PathIndexes child = at;
            child.push_back(i);
            if (!isLeaf(child.data(), int(child.size())))
                pending.push_back(child);
        }
    }
    // Deep nodes are picked more often, so that chains grow to the limit.
    const PathIndexes at = nodes[std::max(rng() % nodes.size(), rng() % nodes.size())];
    std::vector<int> leaves;
    std::vector<int> inner;
    const int size = getNodeSize(at.data(), int(at.size()));
    for (int i = 0; i < size; ++i) {
        PathIndexes child = at;
        child.push_back(i);
        (isLeaf(child.data(), int(child.size())) ? leaves : inner).push_back(i);
    }
    auto with = [&](int i) {
        PathIndexes p = at;
        p.push_back(i);
        return p;
    };
    const std::string text = "v" + std::to_string(rng() % 100000);
    UpdateMsg update;
    startUpdateMsg(update);
    if (rng() % 8 == 0) {
        CommMsgBody attachment = subscrTextBody("att " + text);
        addUpdateAttachment(rng() % 1000, attachment, &update);
    }
    std::string what;
    const int kind = static_cast<int>(rng() % 10);
    if (kind < 3 && static_cast<int>(at.size()) < maxDepth) {
        CommServerPublisher::appendNode(at.data(), int(at.size()), &update);
        what = "appendNode";
    } else if (kind < 6 && !leaves.empty()) {
        const PathIndexes p = with(leaves[rng() % leaves.size()]);
        CommMsgBody body = subscrTextBody(text);
        CommServerPublisher::updateLeaf(p.data(), int(p.size()), body, &update);
        what = "updateLeaf";
    } else if (kind == 6 && !leaves.empty()) {
        const PathIndexes p = with(leaves[rng() % leaves.size()]);
        CommServerPublisher::removeLeaf(p.data(), int(p.size()), &update);
        what = "removeLeaf";
    } else if (kind == 7 && !inner.empty() && rng() % 3 == 0) {
        const PathIndexes p = with(inner[rng() % inner.size()]);
        CommServerPublisher::removeNode(p.data(), int(p.size()), &update);
        what = "removeNode";
    } else if (static_cast<int>(at.size()) < maxDepth) {
        CommMsgBody body = subscrTextBody(text);
        CommServerPublisher::appendLeaf(at.data(), int(at.size()), body, &update);
        what = "appendLeaf";
    } else {
        const PathIndexes p = with(leaves.empty() ? 0 : leaves[0]);
        what = "none";
        if (!leaves.empty()) {
            CommMsgBody body = subscrTextBody(text + "x");
            CommServerPublisher::updateLeaf(p.data(), int(p.size()), body, &update);
            what = "updateLeaf";
        }
    }
    finishUpdateMsg(update);
    postUpdate(update);
    return what;
}

// The deepest element path of a tree.
inline int subscrTreeDepth(const CommSubscription::_Node& node)
{
    int deepest = 0;
    for (const auto& child : node.children)
        deepest = std::max(deepest, 1 + (child->isLeaf == CommSubscription::_kindLeaf ? 0 : subscrTreeDepth(*child)));
    return deepest;
}

#endif
