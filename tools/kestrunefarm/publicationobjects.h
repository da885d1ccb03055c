#ifndef tools_kestrunefarm_publicationobjects_h_included
#define tools_kestrunefarm_publicationobjects_h_included

#include <ctime>
#include <functional>
#include <memory>

#include "rovazuz2a/commsrvobject.h"
#include "rovazuz2a/commsrvsubscr.h"
#include "tools/kestrunefarm/publicationscript.h"

// A server object publishing from the farm's publication script; while it runs it reads the
// script's file again every reloadPeriodMs and brings its trees in line (a leaf that did not change
// sends nothing). A file that does not read is logged and the trees stay. Lives on its local thread.
class PublicationServerObject : public CommServerObject
{
public:
    static constexpr int reloadPeriodMs = 100;

    PublicationServerObject(_CommInterface& inter, PublicationScript script, std::function<void()> serving);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;
    void processTimerMessage(uint32_t handle, uint32_t msgId, CommMsgBody& body) override;

protected:
    // Builds the trees (first) or updates their leaves from the script.
    virtual void apply(const PublicationScript& script, bool first) = 0;
    // Replaces the leaf's body inside one posted update.
    static void setLeaf(CommServerPublisher& tree, const int* path, int length, CommMsgBody& body);

    // Before their pool: the pool goes first and leaves them unpublished without messages.
    CommServerPublisher trees[2];
    CommServerPublisherPool publishers;

private:
    PublicationScript script;
    std::function<void()> serving;
};

// "GlobalPublisherInstance": the publications "GlobalPublisherData" (version, server time, data
// mining, 19 server instances, named settings, the two rule bodies and the feature list) and
// "MinClientVersionPublisher".
class GlobalPublisherServerObject : public PublicationServerObject
{
public:
    static constexpr const char* objectName = "GlobalPublisherInstance";
    using PublicationServerObject::PublicationServerObject;

private:
    void apply(const PublicationScript& script, bool first) override;

    const time_t startTime = time(nullptr);
};

// "LobbyServerInstance": the system-health channel "restart" with its one notice leaf, published
// while the script holds a notice.
class LobbyNoticeServerObject : public PublicationServerObject
{
public:
    static constexpr const char* objectName = "LobbyServerInstance";
    static constexpr const char* channel = "restart";
    using PublicationServerObject::PublicationServerObject;

private:
    void apply(const PublicationScript& script, bool first) override;
};

template <class Object>
class PublicationObjectFactory : public CommServerObjectFactory
{
public:
    PublicationObjectFactory(PublicationScript script_, std::function<void()> serving_)
        : script(std::move(script_)), serving(std::move(serving_))
    {
    }
    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<Object>(inter, script, serving);
    }

private:
    PublicationScript script;
    std::function<void()> serving;
};

#endif
