// JSON texts carried in message bodies: the field read at a parser's position (plain or
// compressed) and the body check.
#include <cstring>

#include "casino/atf/jsontext.h"
#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CommMsgBody body;
    if (size)
        memcpy(body._append(size), data, size);
    Atf::isJsonTextBody(body);
    // Refusing a text that is no object text is an assertion by design.
    fuzzRun(
        [&] {
            PString out;
            Atf::msgBodyToJsonText(body, out);
        },
        "jsontext.cpp");
    return 0;
}
