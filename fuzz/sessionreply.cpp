// What every request session reads first from a server's reply: the error head (INT16 code, the
// server's text after a non-zero code) through the sessions' shared reply step, with the fields
// after the head read as a session would (a text, a number, a flag).
#include <cstdlib>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/sessionlog.h"

namespace
{
constexpr uint32_t replyId = 7141;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t which = in.byte();
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        CommMsgParser parser(body);
        const ErrorReply head = ErrorReply::parse(parser);
        if (!head.failed() && !head.text.isEmpty())
            abort();
    });
    const SessionLog log("FuzzSession");
    // The reply step catches what the reading raises; anything escaping it is a fault.
    fuzzRun([&] {
        log.processReply(replyId, which % 2 ? replyId : replyId - 4, body, [](const ErrorReply&, CommMsgParser& parser) {
            PString text;
            uint32_t number;
            bool flag;
            parser.parseStringP(text).parseUINT32(number).parseBOOL(flag);
        });
    });
    return 0;
}
