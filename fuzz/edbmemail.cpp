// E-mail records read from bodies in each readable form (full, compact 2 and 3, submit), then
// composed in every form; and records imported from raw mail text.
#include <string>

#include "commextlib/commextedbmemail.h"
#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
void composeAll(const CommExtEdbmEmail& r)
{
    CommMsgBody body;
    r.compose(body);
    r.composeCompact1(body);
    r.composeCompact3(body);
    if (r.flags & CommExtEdbmEmail::hasId)
        r.composeSummaryWithParts(body);
    r.composeFiltered(body, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    const std::string_view rest = in.rest();
    // An unknown compact entry type is refused with an assertion by design.
    fuzzRun(
        [&] {
            CommExtEdbmEmail r;
            if (config % 5 == 4) {
                r.flags = CommExtEdbmEmail::hasRawText;
                r.rawText = std::string(rest).c_str();
                r.importMail();
                composeAll(r);
                return;
            }
            CommMsgBody body;
            body._composeFixedBlock(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
            CommMsgParser parser(body);
            switch (config % 5) {
            case 0:
                r.parse(parser);
                break;
            case 1:
                r.parseCompact2(parser);
                break;
            case 2:
                r.parseCompact3(parser);
                break;
            default:
                r.parseSubmit(parser, config >> 7);
                break;
            }
            composeAll(r);
        },
        "commextedbmemail_forms.cpp");
    return 0;
}
