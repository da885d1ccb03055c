#include "tools/echoservice/echotreechanger.h"

#include <algorithm>
#include <vector>

namespace
{
using Path = std::vector<int>;

CommMsgBody textBody(const std::string& text)
{
    CommMsgBody body;
    body.composeString(text.c_str());
    return body;
}

// Every node of the tree, the root first.
std::vector<Path> nodesOf(const CommServerPublisher& tree)
{
    std::vector<Path> nodes;
    std::vector<Path> pending{Path{}};
    while (!pending.empty()) {
        Path at = pending.back();
        pending.pop_back();
        const int size = tree.getNodeSize(at.data(), static_cast<int>(at.size()));
        for (int i = 0; i < size; ++i) {
            Path child = at;
            child.push_back(i);
            if (!tree.isLeaf(child.data(), static_cast<int>(child.size())))
                pending.push_back(child);
        }
        nodes.push_back(std::move(at));
    }
    return nodes;
}
} // namespace

void EchoTreeChanger::change(CommServerPublisher& tree, CommServerPublisher::UpdateMsg* update)
{
    ++step;
    const std::vector<Path> nodes = nodesOf(tree);
    // The larger of two picks: deep nodes come up more often, so chains grow to the limit.
    const Path at = nodes[std::max(rng() % nodes.size(), rng() % nodes.size())];
    const int length = static_cast<int>(at.size());
    std::vector<int> leaves;
    std::vector<int> inner;
    for (int i = 0; i < tree.getNodeSize(at.data(), length); ++i) {
        Path child = at;
        child.push_back(i);
        (tree.isLeaf(child.data(), length + 1) ? leaves : inner).push_back(i);
    }
    auto childPath = [&](const std::vector<int>& among) {
        Path p = at;
        p.push_back(among[rng() % among.size()]);
        return p;
    };
    // The step number makes every text new, so an update always takes a revision.
    const std::string text = "v" + std::to_string(step) + "." + std::to_string(rng() % 1000);
    if (rng() % 8 == 0)
        tree.addUpdateAttachment(step, textBody("note " + text), update);
    const bool roomBelow = length < maxDepth;
    const unsigned kind = rng() % 10;
    if (kind < 3 && roomBelow) {
        tree.appendNode(at.data(), length, update);
    } else if (kind < 6 && !leaves.empty()) {
        const Path p = childPath(leaves);
        CommMsgBody body = textBody(text);
        tree.updateLeaf(p.data(), length + 1, body, update);
    } else if (kind == 6 && !leaves.empty()) {
        const Path p = childPath(leaves);
        tree.removeLeaf(p.data(), length + 1, update);
    } else if (kind == 7 && !inner.empty() && rng() % 3 == 0) {
        const Path p = childPath(inner);
        tree.removeNode(p.data(), length + 1, update);
    } else if (roomBelow) {
        CommMsgBody body = textBody(text);
        tree.appendLeaf(at.data(), length, body, update);
    } else {
        // A node at the depth limit: its parent takes the leaf.
        CommMsgBody body = textBody(text);
        tree.appendLeaf(at.data(), length - 1, body, update);
    }
}

void EchoTreeChanger::changeAndPost(CommServerPublisher& tree, int count)
{
    for (int i = 0; i < count; ++i) {
        CommServerPublisher::UpdateMsg update;
        tree.startUpdateMsg(update);
        change(tree, &update);
        tree.finishUpdateMsg(update);
        tree.postUpdate(update);
    }
}
