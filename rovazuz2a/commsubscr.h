#ifndef rovazuz2a_commsubscr_h_included
#define rovazuz2a_commsubscr_h_included

#include <cstdint>
#include <memory>
#include <vector>

#include "rovazuz2a/commmsgbody.h"

// One copy of a published tree of nodes and leaves. The same class is the publisher's
// authoritative tree, the routing table's shared copy of a publication and the base of every
// client subscription; the synchronisation protocol (requests, responses, online updates) keeps
// two copies equal. No lock: all calls on one copy come from one thread at a time.
class CommSubscription
{
public:
    // Element kinds, as on the wire. A placeholder lives only while a reorder command is applied.
    static constexpr uint8_t _kindNode = 0;
    static constexpr uint8_t _kindLeaf = 0xFF;
    static constexpr uint8_t _kindPlaceholder = 0xAA;

    // Callback paths hold at most 15 indexes (each extension checks depth < 15); wire paths of
    // online updates may be 16 deep.
    static constexpr int maxPathDepth = 16;
    // Nesting limit for trees and structures read from a peer: keeps recursion off the stack's end.
    static constexpr int maxLoadDepth = 64;
    // The most children a node may have: the count travels as a UINT16 and a resync request must
    // still be able to name every child. More from a peer is a data error.
    static constexpr size_t maxChildren = 65534;

    struct _Node;

    // The record of one deleted element. The subscription-wide list owns the records; the parent
    // node's list only links them, and node is null once that node was cleared or freed.
    struct _DelItem
    {
        uint8_t isLeaf = 0;
        uint32_t id = 0;
        uint32_t revision = 0;
        _DelItem* next = nullptr;
        _Node* node = nullptr;
        _DelItem* nextInNode = nullptr;
        _DelItem* prevInNode = nullptr;
    };

    // One element. Children are kept in ascending id order; lookups by id rely on it.
    struct _Node
    {
        uint32_t id = 0;
        uint32_t revision = 0;
        uint8_t isLeaf = _kindNode;
        CommMsgBody body;
        std::vector<std::unique_ptr<_Node>> children;
        int32_t leafCount = 0; // leaves below; set by loads and by sync responses only
        _DelItem* delItemsFirst = nullptr;
        _DelItem* delItemsLast = nullptr;
    };

    // The position of an element as the callbacks report it; depth 0 names the root.
    struct Path
    {
        int32_t path[maxPathDepth] = {};
        int32_t depth = 0;
    };

    // Receives the attachments of an online update read without a tree.
    class OnTheFlyCallback
    {
    public:
        virtual void onlineUpdateAttachment(uint32_t value, const CommMsgBody& body) = 0;

    protected:
        ~OnTheFlyCallback() = default;
    };

    // With notify false no callback is ever raised.
    explicit CommSubscription(bool notify_);
    CommSubscription(const CommSubscription&) = delete;
    CommSubscription& operator=(const CommSubscription&) = delete;
    virtual ~CommSubscription();

    // Callbacks; each runs inside a wrapper that logs what it throws and goes on.
    virtual void nodeAppended(const Path& parent);
    virtual void leafAppended(const Path& parent, const CommMsgBody& body);
    virtual void leafUpdated(const Path& leaf, const CommMsgBody& body);
    virtual void leafRemoved(const Path& leaf);
    virtual void nodeRemoved(const Path& node);
    virtual void nodeChanged(const Path& node);
    virtual void onlineUpdateAttachment(uint32_t value, const CommMsgBody& body);

    // Access by path (indexes from the root plus depth); PAssert on a path through a leaf or an
    // index out of range.
    int getNodeSize(const int* path, int depth) const;
    const CommMsgBody& getLeaf(const int* path, int depth) const;
    bool isLeaf(const int* path, int depth) const;

    uint32_t getRootRevision() const { return root.revision; }
    const uint8_t* getInstanceId() const { return instanceId; }
    void setInstanceId(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    int32_t getPercentOfDeletedItems() const { return percentOfDeletedItems; }
    void setPercentOfDeletedItems(int32_t percent) { percentOfDeletedItems = percent; }
    uint32_t getMinRevision() const { return minRevision; }
    int32_t getDelItemsCount() const { return delItemsCount; }
    const _DelItem* _getDelItemsFirst() const { return delItemsFirst; }
    const _Node& _getRoot() const { return root; }

    // Back to a fresh copy (no elements, revision 0, zero instance id, no history); used when a
    // copy is found broken.
    void clear();

    // Requesting side.
    void composeSyncRequest(CommMsgBody& body) const;
    void composeSyncRequestExPhase1(CommMsgBody& body) const;
    void processSyncResponse(CommMsgParser& parser);
    // False for 'X' (the history is too short: send the plain request as the second phase).
    bool processSyncResponseEx(CommMsgParser& parser);
    void processOnlineUpdate(CommMsgParser& parser);

    // Answering side: appends the response to body, reading the request from parser. A failure
    // in the incremental part falls back to the whole tree; what body held before stays.
    void processSyncRequest(CommMsgBody& body, CommMsgParser& parser) const;
    void processSyncRequestExPhase1(CommMsgBody& body, CommMsgParser& parser) const;
    void processSyncRequestExPhase2(CommMsgBody& body, CommMsgParser& parser) const;
    void composeFullSyncResponse(CommMsgBody& body, uint32_t requestedRevision) const;

    // Reads an online update without a tree and hands its attachments to callback.
    static void parseMessageOnTheFly(OnTheFlyCallback& callback, CommMsgParser& parser);

    // Tree operations of the protocol and the publisher.
    // Position of the child with this id, or -1; PAssert on a leaf.
    static int _findChild(const _Node& node, uint32_t id);
    // Reads a subtree into an empty node; silent form, then the notifying form, which reports
    // every element top-down through subscription (extending path in place). Siblings must come in
    // ascending id order, at most maxChildren of them (else _CommSubscrDataError); the notifying
    // form also refuses a tree deeper than a callback path holds.
    static void load(_Node& node, CommMsgParser& parser);
    static void load(CommSubscription& subscription, Path& path, _Node& node, CommMsgParser& parser);
    static void _composeNode(CommMsgBody& body, const _Node& node);
    static void _composeNodeStructure(CommMsgBody& body, const _Node& node);
    // Frees everything below node and detaches its history records; the caller empties children.
    static void _clearNode(_Node& node);
    void _addDelItem(_Node& parent, const _Node& element, uint32_t revision);
    void clearDelItems();

protected:
    // Extends a path by one index; _CommSubscrDataError when it is already 15 deep (the depth
    // comes from the peer's tree).
    static void _pushPath(Path& path, int index);

    // The callback wrappers: nothing unless notify; a throwing callback is logged.
    void _nodeAppended(const Path& parent);
    void _leafAppended(const Path& parent, const CommMsgBody& body);
    void _leafUpdated(const Path& leaf, const CommMsgBody& body);
    void _leafRemoved(const Path& leaf);
    void _nodeRemoved(const Path& node);
    void _nodeChanged(const Path& node);
    void _onlineUpdateAttachment(uint32_t value, const CommMsgBody& body);

    bool notify;
    _Node root;
    uint8_t instanceId[16] = {};
    int32_t percentOfDeletedItems = 0;
    _DelItem* delItemsFirst = nullptr;
    _DelItem* delItemsLast = nullptr;
    int32_t delItemsCount = 0;
    uint32_t minRevision = 0;

private:
    const _Node& _resolve(const int* path, int depth) const;
    static void _load(CommSubscription* subscription, Path* path, _Node& node, CommMsgParser& parser, int level);
    // Appends after the last child; _CommSubscrDataError beyond maxChildren.
    static _Node& _appendChild(_Node& node, uint32_t id, uint32_t revision, uint8_t kind);
    // Frees the child at pos with its subtree and reports the removal at its old position.
    void _removeChild(_Node& node, Path& path, int pos, bool leaf);
    // Calls report with path extended by pos, when callbacks are on.
    template <class F>
    void _reportAt(Path& path, int pos, F&& report)
    {
        if (!notify)
            return;
        _pushPath(path, pos);
        report(static_cast<const Path&>(path));
        --path.depth;
    }

    // Answering.
    bool _needsWholeTree(CommMsgParser& parser, uint32_t& requestedRevision) const;
    void _answerPlain(CommMsgBody& body, CommMsgParser& parser, const char* warning) const;
    void processSyncRequest2(CommMsgBody& body, const _Node& node, CommMsgParser& parser) const;
    static void _skipStructure(CommMsgParser& parser, int level);
    static void _composeChangesSince(CommMsgBody& body, const _Node& node, uint32_t revision);

    // Applying responses; extended selects the rules of the extended exchange.
    uint8_t _readResponseStart(CommMsgParser& parser, uint32_t& newRevision) const;
    void _loadWhole(CommMsgParser& parser, uint32_t newRevision, bool notifying);
    void _applyList(_Node& node, Path& path, CommMsgParser& parser, bool extended);
    static void _addPlain(_Node& node, CommMsgParser& parser, bool leaf);
    void _addEx(_Node& node, Path& path, CommMsgParser& parser, bool leaf);
    void _deleteChild(_Node& node, Path& path, CommMsgParser& parser, bool leaf);
    static void _reorder(_Node& node, CommMsgParser& parser);
    static void _finishList(_Node& node);

    // Online updates.
    _Node& _walkUpdatePath(CommMsgParser& parser, Path& path, uint32_t revision);
    void _removeByUpdate(_Node& node, Path& path, CommMsgParser& parser, uint32_t revision, bool leaf);
};

#endif
