// The analytics hits another party leaves in user.ini: the first byte picks the form (even: the
// view of "REPORTMSG", odd: the event or timing of "EVENT_TRACKING"), the rest is the block. A block
// that parses gives the hit's parameters, which must start with their category.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/googleanalyticsconnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool eventForm = in.byte() & 1;
    const CommMsgBody block = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        PendingAnalyticsHit hit;
        if (!eventForm) {
            hit.parseView(block);
            return;
        }
        hit.parseEvent(block);
        PString params;
        GoogleAnalyticsConnection::composeEventParams(params, hit.category.c_str(), hit.action.c_str(),
                                                      hit.label.c_str(), hit.value, hit.timing);
        if (strncmp(params.c_str(), hit.timing ? "&utc=" : "&ec=", hit.timing ? 5 : 4) != 0)
            abort();
    });
    return 0;
}
