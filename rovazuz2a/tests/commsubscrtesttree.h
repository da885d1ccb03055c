#ifndef rovazuz2a_tests_commsubscrtesttree_h_included
#define rovazuz2a_tests_commsubscrtesttree_h_included

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "plib/perror.h"
#include "rovazuz2a/commsubscr.h"

// Test helpers for subscription trees: a copy that records its callbacks, a publisher that
// changes its tree with numbered revisions and writes the matching online updates, and readers
// of trees and bodies.

inline CommMsgBody subscrTextBody(const std::string& text)
{
    CommMsgBody body;
    body.composeString(text.c_str());
    return body;
}

inline std::string subscrBodyText(const CommMsgBody& body)
{
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

// The bytes of a whole tree as a full response writes them, leaf bodies included.
inline std::string subscrComposedTree(const CommSubscription& s)
{
    CommMsgBody body;
    CommSubscription::_composeNode(body, s._getRoot());
    return subscrBodyText(body);
}

// "/" for the root, "/0/2" for the third child of the first child.
inline std::string subscrPathText(const CommSubscription::Path& p)
{
    if (p.depth == 0)
        return "/";
    std::string text;
    for (int k = 0; k < p.depth; ++k)
        text += "/" + std::to_string(p.path[k]);
    return text;
}

// Records every callback as one line: "<callback> <path>[ <leaf text or value>]". A callback named
// in throwIn throws (a PError when throwPError, else a standard exception) after recording.
class CommSubscrRecorder : public CommSubscription
{
public:
    explicit CommSubscrRecorder(bool notify_ = true) : CommSubscription(notify_) {}

    void nodeAppended(const Path& p) override { record("nodeAppended " + subscrPathText(p)); }
    void leafAppended(const Path& p, const CommMsgBody& b) override
    {
        record("leafAppended " + subscrPathText(p) + " " + leafText(b));
    }
    void leafUpdated(const Path& p, const CommMsgBody& b) override
    {
        record("leafUpdated " + subscrPathText(p) + " " + leafText(b));
    }
    void leafRemoved(const Path& p) override { record("leafRemoved " + subscrPathText(p)); }
    void nodeRemoved(const Path& p) override { record("nodeRemoved " + subscrPathText(p)); }
    void nodeChanged(const Path& p) override { record("nodeChanged " + subscrPathText(p)); }
    void onlineUpdateAttachment(uint32_t value, const CommMsgBody& b) override
    {
        record("onlineUpdateAttachment " + std::to_string(value) + " " + leafText(b));
    }

    // Leaf bodies in these tests hold one string.
    static std::string leafText(const CommMsgBody& b)
    {
        CommMsgParser parser(b);
        const char* s;
        parser.parseString(s);
        return s;
    }

    std::vector<std::string> calls;
    std::string throwIn;
    bool throwPError = true;

private:
    void record(const std::string& line)
    {
        calls.push_back(line);
        if (line.compare(0, throwIn.size() + 1, throwIn + " ") != 0 || throwIn.empty())
            return;
        if (throwPError)
            throw PInternalError("callback failed");
        throw std::runtime_error("callback failed");
    }
};

// A recording copy whose root and callback wrappers tests may reach.
class CommSubscrTestCopy : public CommSubscrRecorder
{
public:
    using CommSubscrRecorder::CommSubscrRecorder;
    using CommSubscription::_leafAppended;
    using CommSubscription::_leafRemoved;
    using CommSubscription::_leafUpdated;
    using CommSubscription::_nodeAppended;
    using CommSubscription::_nodeChanged;
    using CommSubscription::_nodeRemoved;
    using CommSubscription::_onlineUpdateAttachment;

    _Node& rootNode() { return root; }
    // Replaces the tree silently by the full node in tree, at this root revision.
    void loadTree(const CommMsgBody& tree, uint32_t revision)
    {
        _clearNode(root);
        CommMsgParser parser(tree);
        load(root, parser);
        root.revision = revision;
    }
};

// A publisher's tree: every change takes the next revision, stamps it along its path and, while
// an update is open, writes its online-update command.
class CommSubscrTestPublisher : public CommSubscription
{
public:
    using Indexes = std::vector<int>;

    CommSubscrTestPublisher() : CommSubscription(true) { setInstanceId(0x1001, 0x2002, 0x3003, 0x4004); }

    void startUpdate()
    {
        update.clear();
        update.composeUINT32(root.revision);
        open = true;
    }
    CommMsgBody finishUpdate()
    {
        update.composeBYTE('0').composeUINT32(root.revision);
        open = false;
        CommMsgBody done;
        done.moveFrom(update);
        return done;
    }
    void attach(uint32_t value, const CommMsgBody& body)
    {
        update.composeBYTE('!').composeUINT32(value).composeMsgBody(body);
    }

    int appendNode(const Indexes& path) { return append(path, 'A', nullptr); }
    int appendLeaf(const Indexes& path, const std::string& text)
    {
        CommMsgBody body = subscrTextBody(text);
        return append(path, 'a', &body);
    }
    void updateLeaf(const Indexes& path, const std::string& text)
    {
        _Node& leaf = change(path, 'u');
        leaf.body = subscrTextBody(text);
        if (open)
            update.composeMsgBody(leaf.body);
    }
    void removeLeaf(const Indexes& path) { remove(path, 'd'); }
    void removeNode(const Indexes& path) { remove(path, 'D'); }

    // One random change somewhere in the tree (append, update or remove of nodes and leaves),
    // kept at most maxDepth levels deep.
    void randomChange(std::mt19937& rng, int maxDepth = 5)
    {
        std::vector<Indexes> nodes;
        collectNodes(root, Indexes{}, nodes);
        const Indexes at = nodes[rng() % nodes.size()];
        const _Node& node = nodeAt(at);
        std::vector<int> leaves;
        std::vector<int> inner;
        for (size_t i = 0; i < node.children.size(); ++i)
            (node.children[i]->isLeaf == _kindLeaf ? leaves : inner).push_back(static_cast<int>(i));
        const std::string text = "v" + std::to_string(rng() % 100000);
        switch (rng() % 10) {
        case 0:
        case 1:
            if (static_cast<int>(at.size()) < maxDepth - 1) {
                appendNode(at);
                return;
            }
            break;
        case 5:
        case 6:
            if (!leaves.empty()) {
                updateLeaf(with(at, leaves[rng() % leaves.size()]), text);
                return;
            }
            break;
        case 7:
            if (!leaves.empty()) {
                removeLeaf(with(at, leaves[rng() % leaves.size()]));
                return;
            }
            break;
        case 8:
            if (!inner.empty()) {
                removeNode(with(at, inner[rng() % inner.size()]));
                return;
            }
            break;
        default:
            break;
        }
        appendLeaf(at, text);
    }

    const _Node& nodeAt(const Indexes& path) const
    {
        const _Node* node = &root;
        for (int i : path)
            node = node->children.at(i).get();
        return *node;
    }

    int32_t leavesBelow(const _Node& node) const
    {
        int32_t n = 0;
        for (const auto& child : node.children)
            n += child->isLeaf == _kindLeaf ? 1 : leavesBelow(*child);
        return n;
    }

private:
    static Indexes with(Indexes path, int i)
    {
        path.push_back(i);
        return path;
    }

    void collectNodes(const _Node& node, const Indexes& path, std::vector<Indexes>& out) const
    {
        out.push_back(path);
        for (size_t i = 0; i < node.children.size(); ++i)
            if (node.children[i]->isLeaf == _kindNode)
                collectNodes(*node.children[i], with(path, static_cast<int>(i)), out);
    }

    // Takes the next revision, stamps it from the root along path and writes code and path.
    _Node& change(const Indexes& path, uint8_t code)
    {
        const uint32_t rev = nextRevision++;
        root.revision = rev;
        _Node* node = &root;
        for (int i : path) {
            node = node->children.at(i).get();
            node->revision = rev;
        }
        if (open) {
            update.composeBYTE(code).composeUINT16(static_cast<uint16_t>(path.size()));
            for (int i : path)
                update.composeUINT16(static_cast<uint16_t>(i));
        }
        return *node;
    }

    int append(const Indexes& path, uint8_t code, CommMsgBody* body)
    {
        _Node& parent = change(path, code);
        auto child = std::make_unique<_Node>();
        child->id = root.revision;
        child->revision = root.revision;
        child->isLeaf = body ? _kindLeaf : _kindNode;
        if (body) {
            child->body = std::move(*body);
            if (open)
                update.composeMsgBody(child->body);
        }
        parent.children.push_back(std::move(child));
        return static_cast<int>(parent.children.size()) - 1;
    }

    void remove(const Indexes& path, uint8_t code)
    {
        const Indexes parentPath(path.begin(), path.end() - 1);
        _Node& parent = change(parentPath, code);
        if (open)
            update.composeUINT16(static_cast<uint16_t>(path.back()));
        _clearNode(*parent.children.at(path.back()));
        parent.children.erase(parent.children.begin() + path.back());
    }

    uint32_t nextRevision = 1;
    CommMsgBody update;
    bool open = false;
};

#endif
