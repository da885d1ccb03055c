#include <cstring>

#include "plib/plog.h"
#include "rovazuz2a/commsubscr.h"

namespace
{
constexpr uint8_t cmdEnd = '0';
constexpr uint8_t cmdWhole = '0';
constexpr uint8_t cmdIncremental = 'U';
constexpr uint8_t cmdHistoryShort = 'X';
constexpr uint8_t cmdAttachment = '!';

uint8_t deleteCode(uint8_t kind)
{
    return kind == CommSubscription::_kindLeaf ? 'd' : 'D';
}

// Drops everything past the first size bytes of the content; the front stays as it was.
void cutBody(CommMsgBody& body, size_t size)
{
    if (body._size() == size)
        return;
    CommMsgBody kept;
    kept._composeFixedBlock(body._readPtr(), size);
    body.moveFrom(kept);
}

void parseInstanceId(CommMsgParser& parser, const uint8_t*& id)
{
    parser._parseFixedBlock(id, 16);
}

[[noreturn]] void notNewError(bool leaf)
{
    throw PInternalError(leaf ? "CommSubscription::processSyncResponse: leaf to be added is not a new one"
                              : "CommSubscription::processSyncResponse: node to be added is not a new one");
}

void skipUpdatePath(CommMsgParser& parser)
{
    uint16_t depth;
    parser.parseUINT16(depth);
    parser.skip(size_t{depth} * 2);
}
}

// ---- requesting side ------------------------------------------------------------------------

void CommSubscription::composeSyncRequest(CommMsgBody& body) const
{
    composeSyncRequestExPhase1(body);
    _composeNodeStructure(body, root);
}

void CommSubscription::composeSyncRequestExPhase1(CommMsgBody& body) const
{
    body.composeUINT32(root.revision)._composeFixedBlock(instanceId, sizeof(instanceId));
}

// ---- answering side -------------------------------------------------------------------------

void CommSubscription::composeFullSyncResponse(CommMsgBody& body, uint32_t requestedRevision) const
{
    body.composeUINT32(requestedRevision).composeUINT32(root.revision).composeBYTE(cmdWhole);
    body._composeFixedBlock(instanceId, sizeof(instanceId));
    _composeNode(body, root);
}

bool CommSubscription::_needsWholeTree(CommMsgParser& parser, uint32_t& requestedRevision) const
{
    const uint8_t* id;
    parser.parseUINT32(requestedRevision);
    parseInstanceId(parser, id);
    return std::memcmp(id, instanceId, sizeof(instanceId)) != 0 || root.revision < requestedRevision;
}

void CommSubscription::processSyncRequest(CommMsgBody& body, CommMsgParser& parser) const
{
    _answerPlain(body, parser,
                 "Warning: exception in CommSubscription::processSyncRequest() - full update will be sent: '%s'");
}

void CommSubscription::processSyncRequestExPhase2(CommMsgBody& body, CommMsgParser& parser) const
{
    _answerPlain(body, parser,
                 "Warning: exception in CommSubscription::processSyncRequestExPhase2() - full update will be sent: '%s'");
}

void CommSubscription::_answerPlain(CommMsgBody& body, CommMsgParser& parser, const char* warning) const
{
    const size_t begin = body._size();
    uint32_t r;
    if (_needsWholeTree(parser, r)) {
        composeFullSyncResponse(body, r);
        return;
    }
    try {
        body.composeUINT32(r).composeUINT32(root.revision).composeBYTE(cmdIncremental);
        processSyncRequest2(body, root, parser);
    } catch (const PError& e) {
        PLog(warning, e.message());
        cutBody(body, begin);
        composeFullSyncResponse(body, r);
    }
}

void CommSubscription::processSyncRequest2(CommMsgBody& body, const _Node& node, CommMsgParser& parser) const
{
    PASSERT(node.isLeaf == _kindNode);
    PASSERT(node.children.size() < 65535);
    uint16_t n;
    parser.parseUINT16(n);
    size_t j = 0;
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t kind;
        uint32_t id;
        uint32_t revision;
        parser.parseBYTE(kind).parseUINT32(id).parseUINT32(revision);
        if (kind != _kindNode && kind != _kindLeaf)
            throw PInternalError("CommSubscription::processSyncRequest2(): unexpected isLeaf flag value");
        const _Node* own = nullptr;
        if (j < node.children.size() && node.children[j]->id == id)
            own = node.children[j++].get();
        else
            body.composeBYTE(deleteCode(kind)).composeUINT32(id);

        if (own && own->isLeaf != kind)
            throw _CommSubscrDataError("CommSubscription::processSyncRequest2(): isLeaf flags does not match");
        if (kind == _kindNode) {
            if (!own || own->revision == revision)
                _skipStructure(parser, 0);
            else {
                body.composeBYTE('U').composeUINT32(id).composeUINT32(own->revision);
                processSyncRequest2(body, *own, parser);
            }
        } else if (own && own->revision != revision) {
            body.composeBYTE('u').composeUINT32(id).composeUINT32(own->revision).composeMsgBody(own->body);
        }
    }
    for (; j < node.children.size(); ++j) {
        const _Node& child = *node.children[j];
        const bool leaf = child.isLeaf == _kindLeaf;
        body.composeBYTE(leaf ? 'a' : 'A').composeUINT32(child.id).composeUINT32(child.revision);
        if (leaf)
            body.composeMsgBody(child.body);
        else
            _composeNode(body, child);
    }
    body.composeBYTE(cmdEnd);
}

void CommSubscription::_skipStructure(CommMsgParser& parser, int level)
{
    if (level > maxLoadDepth)
        throw PInternalError("CommSubscription::processSyncRequest(): structure too deep");
    uint16_t n;
    parser.parseUINT16(n);
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t kind;
        uint32_t id;
        uint32_t revision;
        parser.parseBYTE(kind).parseUINT32(id).parseUINT32(revision);
        if (kind != _kindNode && kind != _kindLeaf)
            throw PInternalError("CommSubscription::processSyncRequest(): unexpected isLeaf flag value");
        if (kind == _kindNode)
            _skipStructure(parser, level + 1);
    }
}

void CommSubscription::processSyncRequestExPhase1(CommMsgBody& body, CommMsgParser& parser) const
{
    const size_t begin = body._size();
    uint32_t r;
    if (_needsWholeTree(parser, r)) {
        composeFullSyncResponse(body, r);
        return;
    }
    if (r < minRevision) {
        body.composeUINT32(r).composeUINT32(root.revision).composeBYTE(cmdHistoryShort);
        return;
    }
    try {
        body.composeUINT32(r).composeUINT32(root.revision).composeBYTE(cmdIncremental);
        _composeChangesSince(body, root, r);
    } catch (const PError& e) {
        PLog("Warning: exception in CommSubscription::processSyncRequestExPhase1() - full update will be sent: '%s'",
             e.message());
        cutBody(body, begin);
        composeFullSyncResponse(body, r);
    }
}

void CommSubscription::_composeChangesSince(CommMsgBody& body, const _Node& node, uint32_t revision)
{
    PASSERT(node.children.size() <= 65534);
    for (const auto& child : node.children) {
        if (child->revision <= revision)
            continue;
        PASSERT(child->isLeaf == _kindNode || child->isLeaf == _kindLeaf);
        const bool leaf = child->isLeaf == _kindLeaf;
        body.composeBYTE(leaf ? 'v' : 'V').composeUINT32(child->id).composeUINT32(child->revision);
        if (leaf)
            body.composeMsgBody(child->body);
        else
            _composeChangesSince(body, *child, revision);
    }
    // Elements born after the requester's revision were never seen there: only older ids count.
    for (const _DelItem* item = node.delItemsLast; item && item->revision > revision; item = item->prevInNode) {
        if (item->id > revision)
            continue;
        PASSERT(item->isLeaf == _kindNode || item->isLeaf == _kindLeaf);
        body.composeBYTE(deleteCode(item->isLeaf)).composeUINT32(item->id);
    }
    body.composeBYTE(cmdEnd);
}

// ---- applying responses ---------------------------------------------------------------------

uint8_t CommSubscription::_readResponseStart(CommMsgParser& parser, uint32_t& newRevision) const
{
    uint32_t requested;
    uint8_t kind;
    parser.parseUINT32(requested).parseUINT32(newRevision).parseBYTE(kind);
    if (requested != root.revision)
        throw _CommSubscrDataError("CommSubscription: unexpected root revision in syncResponse");
    return kind;
}

void CommSubscription::_loadWhole(CommMsgParser& parser, uint32_t newRevision, bool notifying)
{
    root.revision = newRevision;
    const uint8_t* id;
    parseInstanceId(parser, id);
    std::memcpy(instanceId, id, sizeof(instanceId));
    _clearNode(root);
    clearDelItems();
    Path path;
    if (notifying)
        load(*this, path, root, parser);
    else
        load(root, parser);
    clearDelItems();
}

void CommSubscription::processSyncResponse(CommMsgParser& parser)
{
    uint32_t newRevision;
    const uint8_t kind = _readResponseStart(parser, newRevision);
    root.revision = newRevision;
    Path path;
    if (kind == cmdWhole) {
        _loadWhole(parser, newRevision, false);
        _nodeChanged(path);
    } else if (kind == cmdIncremental) {
        clearDelItems();
        _applyList(root, path, parser, false);
        clearDelItems();
    } else {
        throw PInternalError("CommSubscription::processSyncResponse: Unknown command");
    }
}

bool CommSubscription::processSyncResponseEx(CommMsgParser& parser)
{
    uint32_t newRevision;
    const uint8_t kind = _readResponseStart(parser, newRevision);
    if (kind == cmdHistoryShort)
        return false;
    if (kind == cmdWhole) {
        _loadWhole(parser, newRevision, true);
        return true;
    }
    if (kind != cmdIncremental)
        throw PInternalError("CommSubscription::processSyncResponse: Unknown command");
    root.revision = newRevision;
    clearDelItems();
    Path path;
    _applyList(root, path, parser, true);
    clearDelItems();
    return true;
}

void CommSubscription::_removeChild(_Node& node, Path& path, int pos, bool leaf)
{
    _clearNode(*node.children[pos]);
    node.children.erase(node.children.begin() + pos);
    _reportAt(path, pos, [&](const Path& p) {
        if (leaf)
            _leafRemoved(p);
        else
            _nodeRemoved(p);
    });
}

void CommSubscription::_applyList(_Node& node, Path& path, CommMsgParser& parser, bool extended)
{
    bool changed = false;
    for (;;) {
        uint8_t code;
        parser.parseBYTE(code);
        switch (code) {
        case cmdEnd:
            _finishList(node);
            if (changed && !extended)
                _nodeChanged(path);
            return;
        case 'A':
        case 'a':
            if (extended)
                _addEx(node, path, parser, code == 'a');
            else
                _addPlain(node, parser, code == 'a');
            changed = true;
            break;
        case 'D':
        case 'd':
            _deleteChild(node, path, parser, code == 'd');
            break;
        case 'U':
        case 'V': {
            if (code == 'V' && !extended)
                throw PInternalError("CommSubscription::processSyncResponse: Unknown syncResponse command");
            uint32_t id;
            uint32_t revision;
            parser.parseUINT32(id).parseUINT32(revision);
            int pos = _findChild(node, id);
            if (pos < 0 && code == 'V') {
                _appendChild(node, id, revision, _kindNode);
                _nodeAppended(path);
                pos = static_cast<int>(node.children.size()) - 1;
            } else if (pos < 0) {
                throw _CommSubscrDataError("CommSubscription::processSyncResponse: node to be updated not found");
            }
            _Node& child = *node.children[pos];
            if (child.isLeaf != _kindNode)
                throw _CommSubscrDataError(
                    "CommSubscription::processSyncResponse: leaf cannot be changed to node in update");
            child.revision = revision;
            _pushPath(path, pos);
            _applyList(child, path, parser, extended);
            --path.depth;
            break;
        }
        case 'u':
        case 'v': {
            if (code == 'v' && !extended)
                throw PInternalError("CommSubscription::processSyncResponse: Unknown syncResponse command");
            uint32_t id;
            uint32_t revision;
            parser.parseUINT32(id).parseUINT32(revision);
            const int pos = _findChild(node, id);
            if (pos < 0 && code == 'v') {
                _Node& leaf = _appendChild(node, id, revision, _kindLeaf);
                parser.parseMsgBody(leaf.body);
                _leafAppended(path, leaf.body);
                break;
            }
            if (pos < 0)
                throw _CommSubscrDataError("CommSubscription::processSyncResponse: leaf to be updated not found");
            _Node& leaf = *node.children[pos];
            if (leaf.isLeaf != _kindLeaf)
                throw _CommSubscrDataError(
                    "CommSubscription::processSyncResponse: node cannot be changed to leaf in update");
            leaf.revision = revision;
            parser.parseMsgBody(leaf.body);
            _reportAt(path, pos, [&](const Path& p) { _leafUpdated(p, leaf.body); });
            break;
        }
        case 'R':
            if (extended)
                throw PInternalError("CommSubscription::processSyncResponse: Unknown syncResponse command");
            _reorder(node, parser);
            changed = true;
            break;
        default:
            throw PInternalError("CommSubscription::processSyncResponse: Unknown syncResponse command");
        }
    }
}

void CommSubscription::_addPlain(_Node& node, CommMsgParser& parser, bool leaf)
{
    uint32_t id;
    uint32_t revision;
    parser.parseUINT32(id).parseUINT32(revision);
    const int pos = _findChild(node, id);
    _Node* child;
    if (pos < 0) {
        child = &_appendChild(node, id, revision, _kindPlaceholder);
    } else {
        child = node.children[pos].get();
        if (child->isLeaf != _kindPlaceholder)
            notNewError(leaf);
    }
    child->revision = revision;
    child->isLeaf = leaf ? _kindLeaf : _kindNode;
    if (leaf)
        parser.parseMsgBody(child->body);
    else
        load(*child, parser);
}

void CommSubscription::_addEx(_Node& node, Path& path, CommMsgParser& parser, bool leaf)
{
    uint32_t id;
    uint32_t revision;
    parser.parseUINT32(id).parseUINT32(revision);
    if (_findChild(node, id) >= 0)
        notNewError(leaf);
    _Node& child = _appendChild(node, id, revision, leaf ? _kindLeaf : _kindNode);
    if (leaf) {
        parser.parseMsgBody(child.body);
        _leafAppended(path, child.body);
        return;
    }
    _nodeAppended(path);
    _pushPath(path, static_cast<int>(node.children.size()) - 1);
    load(*this, path, child, parser);
    --path.depth;
}

void CommSubscription::_deleteChild(_Node& node, Path& path, CommMsgParser& parser, bool leaf)
{
    uint32_t id;
    parser.parseUINT32(id);
    const int pos = _findChild(node, id);
    if (pos < 0)
        throw _CommSubscrDataError(leaf ? "CommSubscription::processSyncResponse: leaf to be deleted not found"
                                        : "CommSubscription::processSyncResponse: node to be deleted not found");
    if (node.children[pos]->isLeaf != (leaf ? _kindLeaf : _kindNode))
        throw _CommSubscrDataError(leaf ? "CommSubscription::processSyncResponse: leaf expected"
                                        : "CommSubscription::processSyncResponse: node expected");
    _removeChild(node, path, pos, leaf);
}

void CommSubscription::_reorder(_Node& node, CommMsgParser& parser)
{
    uint16_t count;
    parser.parseUINT16(count);
    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t id;
        parser.parseUINT32(id);
        if (!ids.empty() && id <= ids.back()) {
            // A repeated id names the element already taken; out of order would break the search.
            if (id == ids.back())
                continue;
            throw _CommSubscrDataError("CommSubscription::processSyncResponse: reorder ids not ascending");
        }
        ids.push_back(id);
    }
    // Everything that can fail happens before the first child moves, so a failure leaves the node whole.
    std::vector<std::unique_ptr<_Node>> reordered(ids.size());
    std::vector<size_t> source(ids.size(), node.children.size());
    size_t old = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        while (old < node.children.size() && node.children[old]->id < ids[i])
            ++old;
        if (old < node.children.size() && node.children[old]->id == ids[i]) {
            source[i] = old++;
            continue;
        }
        reordered[i] = std::make_unique<_Node>();
        reordered[i]->id = ids[i];
        reordered[i]->isLeaf = _kindPlaceholder;
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (source[i] < node.children.size())
            reordered[i] = std::move(node.children[source[i]]);
    for (auto& dropped : node.children)
        if (dropped)
            _clearNode(*dropped);
    node.children = std::move(reordered);
}

void CommSubscription::_finishList(_Node& node)
{
    int32_t leaves = 0;
    for (const auto& child : node.children) {
        if (child->isLeaf == _kindPlaceholder)
            throw PInternalError("CommSubscription::processSyncResponse: new node was not added");
        leaves += child->isLeaf == _kindLeaf ? 1 : child->leafCount;
    }
    node.leafCount = leaves;
}

// ---- online updates -------------------------------------------------------------------------

void CommSubscription::processOnlineUpdate(CommMsgParser& parser)
{
    uint32_t base;
    parser.parseUINT32(base);
    if (base != root.revision) {
        PString text("CommSubscription::processOnlineUpdate: Unexpected root revision, expected ");
        text.appendHexInt(root.revision).append(", got ").appendHexInt(base);
        throw _CommSubscrDataError(text.c_str());
    }
    uint32_t revision = base;
    for (;;) {
        uint8_t code;
        parser.parseBYTE(code);
        if (code == cmdAttachment) {
            uint32_t value;
            CommMsgBody attachment;
            parser.parseUINT32(value).parseMsgBody(attachment);
            _onlineUpdateAttachment(value, attachment);
            continue;
        }
        if (code == cmdEnd) {
            uint32_t final;
            parser.parseUINT32(final);
            if (final != root.revision)
                throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: Invalid post-update root revision");
            return;
        }
        if (code != 'A' && code != 'a' && code != 'D' && code != 'd' && code != 'u')
            throw PInternalError("CommSubscription::processOnlineUpdate: Unknown command");
        ++revision;
        Path path;
        _Node& target = _walkUpdatePath(parser, path, revision);
        if (code == 'u') {
            if (target.isLeaf != _kindLeaf)
                throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: Leaf expected");
            parser.parseMsgBody(target.body);
            _leafUpdated(path, target.body);
            continue;
        }
        if (target.isLeaf != _kindNode)
            throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: Node expected");
        if (code == 'A') {
            _appendChild(target, revision, revision, _kindNode);
            _nodeAppended(path);
        } else if (code == 'a') {
            _Node& leaf = _appendChild(target, revision, revision, _kindLeaf);
            parser.parseMsgBody(leaf.body);
            _leafAppended(path, leaf.body);
        } else {
            _removeByUpdate(target, path, parser, revision, code == 'd');
        }
    }
}

CommSubscription::_Node& CommSubscription::_walkUpdatePath(CommMsgParser& parser, Path& path, uint32_t revision)
{
    root.revision = revision;
    uint16_t depth;
    parser.parseUINT16(depth);
    if (depth > maxPathDepth)
        throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: path deeper than 16 levels");
    _Node* node = &root;
    for (uint16_t k = 0; k < depth; ++k) {
        uint16_t pos;
        parser.parseUINT16(pos);
        if (node->isLeaf != _kindNode)
            throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: Node expected");
        if (pos >= node->children.size())
            throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: invalid node index");
        node = node->children[pos].get();
        node->revision = revision;
        path.path[k] = pos;
    }
    path.depth = depth;
    return *node;
}

void CommSubscription::_removeByUpdate(_Node& node, Path& path, CommMsgParser& parser, uint32_t revision, bool leaf)
{
    uint16_t pos;
    parser.parseUINT16(pos);
    if (pos >= node.children.size())
        throw _CommSubscrDataError("CommSubscription::processOnlineUpdate: invalid node index");
    const _Node& child = *node.children[pos];
    if (child.isLeaf != (leaf ? _kindLeaf : _kindNode))
        throw _CommSubscrDataError(leaf ? "CommSubscription::processOnlineUpdate: Leaf expected"
                                        : "CommSubscription::processOnlineUpdate: Node expected");
    _addDelItem(node, child, revision);
    _removeChild(node, path, pos, leaf);
}

// ---- reading without a tree -----------------------------------------------------------------

void CommSubscription::parseMessageOnTheFly(OnTheFlyCallback& callback, CommMsgParser& parser)
{
    uint32_t base;
    parser.parseUINT32(base);
    for (;;) {
        uint8_t code;
        parser.parseBYTE(code);
        switch (code) {
        case cmdAttachment: {
            uint32_t value;
            CommMsgBody attachment;
            parser.parseUINT32(value).parseMsgBody(attachment);
            callback.onlineUpdateAttachment(value, attachment);
            break;
        }
        case 'A':
            skipUpdatePath(parser);
            break;
        case 'D':
        case 'd':
            skipUpdatePath(parser);
            parser.skip(2);
            break;
        case 'a':
        case 'u':
            skipUpdatePath(parser);
            parser.skipMsgBody();
            break;
        case cmdEnd: {
            uint32_t final;
            parser.parseUINT32(final);
            return;
        }
        default:
            throw PInternalError("CommSubscription::parseMessageOnTheFly: Unknown command");
        }
    }
}
