// The regulator's player-status reply (7101) as its session reads it: the reply's code and text,
// then the status block from its nested body, the action count, the pre-scan and the actions.
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/errorreply.h"
#include "gui/playerstatusreply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        CommMsgParser parser(body);
        if (ErrorReply::parse(parser).failed())
            return;
        CommMsgBody blockBody;
        parser.parseMsgBody(blockBody);
        CommMsgParser blockParser(blockBody);
        PlayerStatusBlock block;
        block.parse(blockParser);
        uint32_t count = 0;
        parser.parseUINT32(count);
        playerStatusConfirmsAtOnce(parser, count);
        for (uint32_t i = 0; i < count; ++i) {
            PlayerStatusAction action;
            action.parse(parser);
        }
    });
    return 0;
}
