// The security questions the regulator offers (reply 7139 after its code): a count that may promise
// more questions than the body holds, ids, texts that end early or lack their zero.
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/challengequestionsdialogs.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        CommMsgParser parser(body);
        SecurityQuestions questions;
        readSecurityQuestions(parser, questions);
    });
    return 0;
}
