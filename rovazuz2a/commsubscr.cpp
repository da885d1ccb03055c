#include "rovazuz2a/commsubscr.h"

#include <algorithm>

#include "plib/plog.h"

namespace
{
// Runs one callback; what it throws is logged and dropped so that the tree operation goes on.
// The lines for other exceptions say "unknown exception" only for the two append callbacks.
template <class F>
void callGuarded(const char* name, bool sayUnknown, F&& call)
{
    try {
        call();
    } catch (const PError& e) {
        PLog("CommSubscription: exception in %s() caught: %s", name, e.message());
    } catch (...) {
        PLog(sayUnknown ? "CommSubscription: unknown exception in %s() caught" : "CommSubscription: exception in %s() caught",
             name);
    }
}

bool isWireKind(uint8_t kind)
{
    return kind == CommSubscription::_kindNode || kind == CommSubscription::_kindLeaf;
}

const char tooManyChildren[] = "CommSubscription: node with more than 65534 children";
}

CommSubscription::_Node& CommSubscription::_appendChild(_Node& node, uint32_t id, uint32_t revision, uint8_t kind)
{
    if (node.children.size() >= maxChildren)
        throw _CommSubscrDataError(tooManyChildren);
    _Node& child = *node.children.emplace_back(std::make_unique<_Node>());
    child.id = id;
    child.revision = revision;
    child.isLeaf = kind;
    return child;
}

CommSubscription::CommSubscription(bool notify_) : notify(notify_) {}

CommSubscription::~CommSubscription()
{
    clearDelItems();
    _clearNode(root);
}

void CommSubscription::nodeAppended(const Path&) {}
void CommSubscription::leafAppended(const Path&, const CommMsgBody&) {}
void CommSubscription::leafUpdated(const Path&, const CommMsgBody&) {}
void CommSubscription::leafRemoved(const Path&) {}
void CommSubscription::nodeRemoved(const Path&) {}
void CommSubscription::nodeChanged(const Path&) {}
void CommSubscription::onlineUpdateAttachment(uint32_t, const CommMsgBody&) {}

void CommSubscription::_nodeAppended(const Path& parent)
{
    if (notify)
        callGuarded("nodeAppended", true, [&] { nodeAppended(parent); });
}

void CommSubscription::_leafAppended(const Path& parent, const CommMsgBody& body)
{
    if (notify)
        callGuarded("leafAppended", true, [&] { leafAppended(parent, body); });
}

void CommSubscription::_leafUpdated(const Path& leaf, const CommMsgBody& body)
{
    if (notify)
        callGuarded("leafUpdated", false, [&] { leafUpdated(leaf, body); });
}

void CommSubscription::_leafRemoved(const Path& leaf)
{
    if (notify)
        callGuarded("leafRemoved", false, [&] { leafRemoved(leaf); });
}

void CommSubscription::_nodeRemoved(const Path& node)
{
    if (notify)
        callGuarded("nodeRemoved", false, [&] { nodeRemoved(node); });
}

void CommSubscription::_nodeChanged(const Path& node)
{
    if (notify)
        callGuarded("nodeChanged", false, [&] { nodeChanged(node); });
}

void CommSubscription::_onlineUpdateAttachment(uint32_t value, const CommMsgBody& body)
{
    if (notify)
        callGuarded("onlineUpdateAttachment", false, [&] { onlineUpdateAttachment(value, body); });
}

void CommSubscription::_pushPath(Path& path, int index)
{
    if (path.depth >= maxPathDepth - 1)
        throw _CommSubscrDataError("CommSubscription: path deeper than 15 levels");
    path.path[path.depth++] = index;
}

const CommSubscription::_Node& CommSubscription::_resolve(const int* path, int depth) const
{
    PASSERT(depth >= 0);
    const _Node* node = &root;
    for (int k = 0; k < depth; ++k) {
        PASSERT(node->isLeaf == _kindNode);
        PASSERT(path[k] >= 0 && static_cast<size_t>(path[k]) < node->children.size());
        node = node->children[path[k]].get();
    }
    return *node;
}

int CommSubscription::getNodeSize(const int* path, int depth) const
{
    const _Node& node = _resolve(path, depth);
    PASSERT(node.isLeaf == _kindNode);
    return static_cast<int>(node.children.size());
}

const CommMsgBody& CommSubscription::getLeaf(const int* path, int depth) const
{
    const _Node& node = _resolve(path, depth);
    PASSERT(node.isLeaf == _kindLeaf);
    return node.body;
}

bool CommSubscription::isLeaf(const int* path, int depth) const
{
    return _resolve(path, depth).isLeaf != _kindNode;
}

void CommSubscription::setInstanceId(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    write_u32_be(instanceId, a);
    write_u32_be(instanceId + 4, b);
    write_u32_be(instanceId + 8, c);
    write_u32_be(instanceId + 12, d);
}

int CommSubscription::_findChild(const _Node& node, uint32_t id)
{
    PASSERT(node.isLeaf != _kindLeaf);
    size_t lo = 0;
    size_t hi = node.children.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const uint32_t midId = node.children[mid]->id;
        if (midId == id)
            return static_cast<int>(mid);
        if (midId < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

void CommSubscription::load(_Node& node, CommMsgParser& parser)
{
    _load(nullptr, nullptr, node, parser, 0);
}

void CommSubscription::load(CommSubscription& subscription, Path& path, _Node& node, CommMsgParser& parser)
{
    _load(&subscription, &path, node, parser, 0);
}

void CommSubscription::_load(CommSubscription* subscription, Path* path, _Node& node, CommMsgParser& parser, int level)
{
    PASSERT(node.isLeaf == _kindNode);
    PASSERT(node.children.empty());
    PASSERT(node.leafCount == 0);
    if (level > maxLoadDepth)
        throw PInternalError("CommSubscription::load(): tree too deep");
    uint16_t count;
    parser.parseUINT16(count);
    if (count > maxChildren)
        throw _CommSubscrDataError(tooManyChildren);
    node.children.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t kind;
        uint32_t id;
        uint32_t revision;
        parser.parseBYTE(kind).parseUINT32(id).parseUINT32(revision);
        if (!isWireKind(kind))
            throw PInternalError("CommSubscription::load(): unexpected isLeaf flag value");
        // Lookups by id are binary searches over the siblings.
        if (i > 0 && id <= node.children.back()->id)
            throw _CommSubscrDataError("CommSubscription::load(): children ids not ascending");
        _Node& child = _appendChild(node, id, revision, kind);
        if (kind == _kindLeaf) {
            parser.parseMsgBody(child.body);
            if (subscription)
                subscription->_leafAppended(*path, child.body);
            node.leafCount += 1;
            continue;
        }
        if (subscription) {
            subscription->_nodeAppended(*path);
            _pushPath(*path, i);
        }
        _load(subscription, path, child, parser, level + 1);
        if (subscription)
            --path->depth;
        node.leafCount += child.leafCount;
    }
}

namespace
{
void composeSubtree(CommMsgBody& body, const CommSubscription::_Node& node, bool withBodies)
{
    PASSERT(node.isLeaf == CommSubscription::_kindNode);
    PASSERT(node.children.size() <= 65534);
    body.composeUINT16(static_cast<uint16_t>(node.children.size()));
    for (const auto& child : node.children) {
        PASSERT(isWireKind(child->isLeaf));
        body.composeBYTE(child->isLeaf).composeUINT32(child->id).composeUINT32(child->revision);
        if (child->isLeaf != CommSubscription::_kindLeaf)
            composeSubtree(body, *child, withBodies);
        else if (withBodies)
            body.composeMsgBody(child->body);
    }
}
}

void CommSubscription::_composeNode(CommMsgBody& body, const _Node& node)
{
    composeSubtree(body, node, true);
}

void CommSubscription::_composeNodeStructure(CommMsgBody& body, const _Node& node)
{
    composeSubtree(body, node, false);
}

void CommSubscription::_clearNode(_Node& node)
{
    for (_DelItem* item = node.delItemsFirst; item;) {
        _DelItem* next = item->nextInNode;
        item->node = nullptr;
        item->nextInNode = nullptr;
        item->prevInNode = nullptr;
        item = next;
    }
    node.delItemsFirst = nullptr;
    node.delItemsLast = nullptr;
    for (auto& child : node.children) {
        _clearNode(*child);
        child->body._release();
    }
    node.children.clear();
    node.leafCount = 0;
}

void CommSubscription::_addDelItem(_Node& parent, const _Node& element, uint32_t revision)
{
    if (percentOfDeletedItems == 0) {
        PASSERT(revision >= minRevision);
        minRevision = revision;
        return;
    }
    const int64_t limit = static_cast<int64_t>(percentOfDeletedItems) * root.leafCount / 100;
    std::unique_ptr<_DelItem> item;
    while (delItemsCount > limit && delItemsFirst) {
        item.reset(delItemsFirst);
        delItemsFirst = item->next;
        if (!delItemsFirst)
            delItemsLast = nullptr;
        if (_Node* node = item->node) {
            PASSERT(node->delItemsFirst == item.get());
            node->delItemsFirst = item->nextInNode;
            if (node->delItemsFirst)
                node->delItemsFirst->prevInNode = nullptr;
            else
                node->delItemsLast = nullptr;
        }
        --delItemsCount;
        PASSERT(item->revision >= minRevision);
        minRevision = item->revision;
    }
    if (!item)
        item = std::make_unique<_DelItem>();
    *item = _DelItem{};
    item->isLeaf = element.isLeaf;
    item->id = element.id;
    item->revision = revision;
    item->node = &parent;
    item->prevInNode = parent.delItemsLast;
    _DelItem* added = item.release();
    if (parent.delItemsLast)
        parent.delItemsLast->nextInNode = added;
    else
        parent.delItemsFirst = added;
    parent.delItemsLast = added;
    if (delItemsLast)
        delItemsLast->next = added;
    else
        delItemsFirst = added;
    delItemsLast = added;
    ++delItemsCount;
}

void CommSubscription::clearDelItems()
{
    while (_DelItem* item = delItemsFirst) {
        delItemsFirst = item->next;
        if (_Node* node = item->node) {
            node->delItemsFirst = nullptr;
            node->delItemsLast = nullptr;
        }
        delete item;
    }
    delItemsLast = nullptr;
    delItemsCount = 0;
    minRevision = root.revision;
}

void CommSubscription::clear()
{
    clearDelItems();
    _clearNode(root);
    root.revision = 0;
    minRevision = 0;
    std::fill(std::begin(instanceId), std::end(instanceId), 0);
}
