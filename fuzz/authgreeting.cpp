// The server's greeting to an authenticated connection: the log-in code read from the grant's
// connection info, which may end anywhere or over-run its nested body.
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/authgreeting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool none = in.byte() == 0;
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        uint32_t code = 0;
        authGreetingCode(none ? nullptr : &body, code);
    });
    return 0;
}
