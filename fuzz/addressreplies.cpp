// The regulator's address replies as their sessions read them: the first byte picks the reply, 7181
// (the code and text, then the matches) or 7211 (the code alone, then the configuration entries).
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/addressreplies.h"
#include "gui/errorreply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool configuration = in.byte() & 1;
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        CommMsgParser parser(body);
        if (configuration) {
            int16_t code = 0;
            parser.parseINT16(code);
            if (code != 0)
                return;
            AddressConfigReply reply;
            reply.parse(parser);
            reply.finderOn(4);
        } else if (!ErrorReply::parse(parser).failed()) {
            AddressMatchesReply reply;
            reply.parse(parser);
        }
    });
    return 0;
}
