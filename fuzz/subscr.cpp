// Subscription copies: whole and incremental sync responses and online updates from the publisher
// applied to a copy (with and without notifications), a copy's requests answered from it, and
// online updates read without a tree. A copy found broken is cleared, as its owner does.
#include <string_view>

#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsubscr.h"

namespace
{
class Attachments : public CommSubscription::OnTheFlyCallback
{
public:
    void onlineUpdateAttachment(uint32_t, const CommMsgBody&) override {}
};

// The copy answers its own requests, as a publisher with the same tree would.
void answerOwnRequests(const CommSubscription& copy)
{
    CommMsgBody request;
    copy.composeSyncRequest(request);
    CommMsgParser parser(request);
    CommMsgBody answer;
    copy.processSyncRequest(answer, parser);
    CommMsgBody phase1;
    copy.composeSyncRequestExPhase1(phase1);
    CommMsgParser parser1(phase1);
    copy.processSyncRequestExPhase1(answer, parser1);
    copy.composeFullSyncResponse(answer, copy.getRootRevision());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CommSubscription copy(in.byte() & 1);
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const std::string_view bytes = in.record();
        CommMsgBody body;
        body._composeFixedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const bool ok = fuzzRun([&] {
            CommMsgParser parser(body);
            CommMsgBody answer;
            Attachments attachments;
            switch (op % 8) {
            case 0: copy.processSyncResponse(parser); break;
            case 1: copy.processSyncResponseEx(parser); break;
            case 2: copy.processOnlineUpdate(parser); break;
            case 3: copy.processSyncRequest(answer, parser); break;
            case 4: copy.processSyncRequestExPhase1(answer, parser); break;
            case 5: copy.processSyncRequestExPhase2(answer, parser); break;
            case 6: CommSubscription::parseMessageOnTheFly(attachments, parser); break;
            default: answerOwnRequests(copy); break;
            }
        });
        if (!ok)
            copy.clear();
    }
    return 0;
}
