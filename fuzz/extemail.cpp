// Received mail loaded as a parsed e-mail, strict or tolerant, whole or with a length; then written
// back and searched for a body.
#include <string>

#include "commextlib/commextemail.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    const std::string text(in.rest());
    // A multipart part without a boundary parameter is refused with an assertion by design.
    fuzzRun(
        [&] {
            CommExtEmail mail;
            mail.tolerant = (config & 1) != 0;
            mail.quiet = true;
            if (config & 2)
                mail.load(text.data(), text.size());
            else
                mail.load(text.c_str());
            PString out, body, encoding, charset;
            mail.format(out);
            mail.findBody("text/plain", body, encoding, charset);
        },
        "commextemail.cpp");
    return 0;
}
