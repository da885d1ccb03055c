#include "tools/echoservice/echoclientsubscriber.h"

#include <utility>

std::vector<std::string> EchoClientSubscriber::takeCallbacks()
{
    return std::exchange(callbacks, {});
}

std::string EchoClientSubscriber::pathText(const Path& path)
{
    if (path.depth == 0)
        return "/";
    std::string text;
    for (int k = 0; k < path.depth; ++k)
        text += "/" + std::to_string(path.path[k]);
    return text;
}

std::string EchoClientSubscriber::leafText(const CommMsgBody& body)
{
    const char* text;
    CommMsgParser(body).parseString(text);
    return text;
}

void EchoClientSubscriber::nodeAppended(const Path& parent)
{
    callbacks.push_back("nodeAppended " + pathText(parent));
}

void EchoClientSubscriber::leafAppended(const Path& parent, const CommMsgBody& body)
{
    callbacks.push_back("leafAppended " + pathText(parent) + " " + leafText(body));
}

void EchoClientSubscriber::leafUpdated(const Path& leaf, const CommMsgBody& body)
{
    callbacks.push_back("leafUpdated " + pathText(leaf) + " " + leafText(body));
}

void EchoClientSubscriber::leafRemoved(const Path& leaf)
{
    callbacks.push_back("leafRemoved " + pathText(leaf));
}

void EchoClientSubscriber::nodeRemoved(const Path& node)
{
    callbacks.push_back("nodeRemoved " + pathText(node));
}

void EchoClientSubscriber::nodeChanged(const Path& node)
{
    callbacks.push_back("nodeChanged " + pathText(node));
}

void EchoClientSubscriber::onlineUpdateAttachment(uint32_t value, const CommMsgBody& body)
{
    callbacks.push_back("onlineUpdateAttachment " + std::to_string(value) + " " + leafText(body));
}

void EchoClientSubscriber::beginTrans()
{
    callbacks.push_back("beginTrans");
}

void EchoClientSubscriber::commitTrans()
{
    callbacks.push_back("commitTrans");
    if (getState() == _StateSubscrSync)
        _push(EchoEvent::updated, getRootRevision());
}

void EchoClientSubscriber::synchronized()
{
    callbacks.push_back("synchronized");
    _push(EchoEvent::synchronized, getRootRevision());
}

void EchoClientSubscriber::desynchronized()
{
    callbacks.push_back("desynchronized");
    _push(EchoEvent::desynchronized, getRootRevision());
}

bool EchoClientSubscriber::closed(uint16_t errCode, const char* errMsg)
{
    callbacks.push_back("closed " + std::to_string(errCode) + " " + errMsg);
    _push(EchoEvent::subscriptionClosed, errCode, errMsg);
    return CommClientSubscriber::closed(errCode, errMsg);
}

void EchoClientSubscriber::_push(EchoEvent::Kind kind, uint32_t id, std::string text)
{
    events.push({kind, index, id, std::move(text)});
}
