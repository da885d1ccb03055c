// The HTTP codec: a response head and its body framing fed in pieces as a socket delivers them,
// and URLs (with the requests composed from them) as a server's redirect or settings give them.
#include <algorithm>
#include <string>

#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commhttpbodyreader.h"
#include "rovazuz2a/commhttprequest.h"
#include "rovazuz2a/commhttpresponse.h"

namespace
{
void response(const uint8_t* p, const uint8_t* end, size_t piece)
{
    CommHttpBodyReader reader;
    reader.response.maxHeadSize = 4096;
    reader.maxBodySize = 1 << 20;
    bool complete = false;
    while (p < end && !complete)
        complete = reader.response.parse(p, std::min(piece, size_t(end - p)));
    if (!complete)
        return;
    reader.response.getStatus();
    reader.response.getHeader("Transfer-Encoding");
    reader.init(reader.response);
    while (p < end) {
        const uint8_t* const before = p;
        const uint32_t part = reader.next(p, std::min(piece, size_t(end - p)));
        if (part == 0)
            return;
        if (part != CommHttpBodyReader::needMoreInput)
            p += std::min(size_t(part), size_t(end - p)); // the body bytes the caller takes
        else if (p == before)
            return;
    }
}

void url(const std::string& text)
{
    CommHttpRequest request;
    request.setUrl(text.c_str());
    request.addConnectionClose();
    PString out;
    request.compose(out);
    request.composeGet11(out);
    request.composePost10(out, uint32_t(text.size()), "text/plain");
    request.setProxy("proxy", 8080);
    request.composeConnect11(out);
    request.composeGet10(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const size_t piece = 1 + in.byte();
    const std::string_view rest = in.rest();
    fuzzRun([&] {
        if (mode & 1) {
            url(std::string(rest));
        } else {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(rest.data());
            response(p, p + rest.size(), piece);
        }
    });
    return 0;
}
