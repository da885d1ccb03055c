// The request heads a server connection reads from its peer, fed whole or in pieces as a socket
// delivers them, one request after another on the same connection; each complete head is looked
// up as the server does and echoed into a response head.
#include <algorithm>

#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commhttpserver.h"

namespace
{
// True when a head was complete; p then stands at what follows it.
bool readHead(CommHttpServerRequest& request, const uint8_t*& p, const uint8_t* end, size_t piece)
{
    while (p < end) {
        if (request.parse(p, std::min(piece, size_t(end - p))))
            return true;
    }
    return false;
}

void answer(const CommHttpServerRequest& request)
{
    request.getHeader("Host");
    request.getHeader("content-length");
    CommHttpServerResponse response;
    response.addHeader("X-Method", request.method.c_str());
    response.addHeader("X-Path", request.url.path.c_str());
    if (const char* host = request.getHeader("Host"))
        response.addHeader("X-Host", host);
    PString out;
    response.compose(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t config = in.byte();
    // 0: the whole input at once.
    const size_t piece = config & 0x7F ? config & 0x7F : size_t(-1);
    const uint32_t maxHeadSize = config & 0x80 ? 256 : CommHttpServerRequest::defaultMaxHeadSize;
    const std::string_view rest = in.rest();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(rest.data());
    const uint8_t* const end = p + rest.size();
    CommHttpServerRequest request;
    request.maxHeadSize = maxHeadSize;
    fuzzRun([&] {
        while (readHead(request, p, end, piece)) {
            answer(request);
            request.clear();
        }
    });
    return 0;
}
