#include "tools/kestrunefarm/publicationobjects.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"

namespace
{
constexpr uint32_t reloadTimerMsgId = 1;
// The global publication's nodes and the leaves under each.
constexpr int nodeCount = 6;
constexpr int leavesUnder[nodeCount] = {1, 1, 1, PublicationScript::serverInstanceCount, 1, 3};

void composeGlobalLeaf(const PublicationScript& script, time_t startTime, int node, int leaf, CommMsgBody& body)
{
    switch (node) {
    case 0: script.composeVersion(body); break;
    case 1: PublicationScript::composeServerTime(startTime, body); break;
    case 2: script.composeDataMining(body); break;
    case 3: script.composeServer(leaf, body); break;
    case 4: script.composeSettings(body); break;
    default:
        if (leaf == 0)
            PublicationScript::composeRules(script.siteRules, body);
        else if (leaf == 1)
            PublicationScript::composeRules(script.rules, body);
        else
            script.composeFeatureList(body);
    }
}
} // namespace

PublicationServerObject::PublicationServerObject(_CommInterface& inter_, PublicationScript script_,
                                                 std::function<void()> serving_)
    : CommServerObject(inter_), publishers(inter_), script(std::move(script_)), serving(std::move(serving_))
{
}

void PublicationServerObject::init(CommMsgBody&)
{
    apply(script, true);
    if (script.sourceFile.empty())
        return;
    CommMsgBody none;
    postTimerMessage(reloadTimerMsgId, none, reloadPeriodMs);
}

void PublicationServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    publishers._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}

void PublicationServerObject::processTimerMessage(uint32_t, uint32_t msgId, CommMsgBody&)
{
    if (msgId != reloadTimerMsgId)
        return;
    try {
        script = PublicationScript::load(script.sourceFile.c_str());
        apply(script, false);
    } catch (const PError& err) {
        PLog("Publications: settings not read again: %s", err.message());
    }
    CommMsgBody none;
    postTimerMessage(reloadTimerMsgId, none, reloadPeriodMs);
}

void PublicationServerObject::setLeaf(CommServerPublisher& tree, const int* path, int length, CommMsgBody& body)
{
    CommServerPublisher::UpdateMsg update;
    tree.startUpdateMsg(update);
    tree.updateLeaf(path, length, body, &update);
    tree.finishUpdateMsg(update);
    tree.postUpdate(update);
}

void GlobalPublisherServerObject::apply(const PublicationScript& script, bool first)
{
    CommServerPublisher& data = trees[0];
    CommServerPublisher& minVersion = trees[1];
    for (int node = 0; node < nodeCount; ++node) {
        if (first)
            data.appendNode(nullptr, 0, nullptr);
        for (int leaf = 0; leaf < leavesUnder[node]; ++leaf) {
            CommMsgBody body;
            composeGlobalLeaf(script, startTime, node, leaf, body);
            const int path[2] = {node, leaf};
            if (first)
                data.appendLeaf(path, 1, body, nullptr);
            else
                setLeaf(data, path, 2, body);
        }
    }
    CommMsgBody versions;
    script.composeMinVersions(versions);
    const int versionPath[2] = {0, 0};
    if (first) {
        minVersion.appendNode(nullptr, 0, nullptr);
        minVersion.appendLeaf(versionPath, 1, versions, nullptr);
        publishers.publish("GlobalPublisherData", data);
        publishers.publish("MinClientVersionPublisher", minVersion);
    }
    else
        setLeaf(minVersion, versionPath, 2, versions);
}

void LobbyNoticeServerObject::apply(const PublicationScript& script, bool first)
{
    CommServerPublisher& notice = trees[0];
    CommMsgBody body;
    script.composeNotice(body);
    const int path[1] = {0};
    if (first)
        notice.appendLeaf(nullptr, 0, body, nullptr);
    else
        setLeaf(notice, path, 1, body);
    if (script.noticePublished && !notice.isPublished())
        publishers.publish(channel, notice);
    else if (!script.noticePublished && notice.isPublished())
        publishers.unpublish(channel);
}
