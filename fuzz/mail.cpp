// Mail text as a peer sends it: address lists (whole and first mailbox) and whole mails read with
// CommMail::parse, then composed again from what was read.
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commmail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    const std::string text(in.rest());
    fuzzRun([&] {
        switch (config % 3) {
        case 0: {
            std::vector<PString> texts, addrs;
            commParseAddressList(texts, addrs, text.c_str());
            break;
        }
        case 1: {
            PString full, addr;
            commParseAddress(full, addr, text.c_str());
            break;
        }
        default: {
            CommMail mail;
            mail.parse(text.data(), text.size());
            PString out;
            mail.compose(out, true);
            break;
        }
        }
    });
    return 0;
}
