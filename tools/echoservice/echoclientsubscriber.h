#ifndef tools_echoservice_echoclientsubscriber_h_included
#define tools_echoservice_echoclientsubscriber_h_included

#include <string>
#include <vector>

#include "rovazuz2a/commclisubscr.h"
#include "tools/echoservice/echoclientevents.h"

// The echo client's copy of the echo object's tree. Reports synchronisation, loss, each applied
// update and a close as events, and keeps every callback as a line ("beginTrans", "commitTrans",
// "nodeChanged /0", "leafAppended /0/1 <text>", "leafUpdated <path> <text>", "leafRemoved <path>",
// "nodeRemoved <path>", "nodeAppended <path>", "onlineUpdateAttachment <value> <text>") until they
// are taken. Lives on the client's loop thread.
class EchoClientSubscriber : public CommClientSubscriber
{
public:
    // events is not owned and outlives the subscriber.
    EchoClientSubscriber(int index_, EchoEventQueue& events_) : index(index_), events(events_) {}

    std::vector<std::string> takeCallbacks();

    void nodeAppended(const Path& parent) override;
    void leafAppended(const Path& parent, const CommMsgBody& body) override;
    void leafUpdated(const Path& leaf, const CommMsgBody& body) override;
    void leafRemoved(const Path& leaf) override;
    void nodeRemoved(const Path& node) override;
    void nodeChanged(const Path& node) override;
    void onlineUpdateAttachment(uint32_t value, const CommMsgBody& body) override;
    void beginTrans() override;
    void commitTrans() override;
    void synchronized() override;
    void desynchronized() override;
    bool closed(uint16_t errCode, const char* errMsg) override;

    // "/" for the root, "/0/2" for the third child of the first child.
    static std::string pathText(const Path& path);
    // The STRING a leaf of the echo tree holds.
    static std::string leafText(const CommMsgBody& body);

private:
    void _push(EchoEvent::Kind kind, uint32_t id = 0, std::string text = {});

    const int index;
    EchoEventQueue& events;
    std::vector<std::string> callbacks;
};

#endif
