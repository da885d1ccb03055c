#ifndef rovazuz2a_commhttpserver_h_included
#define rovazuz2a_commhttpserver_h_included

#include <cstddef>
#include <cstdint>

#include "rovazuz2a/commhttptext.h"
#include "rovazuz2a/commhttpurl.h"
#include "plib/pstring.h"

// Reads a request head from bytes as they arrive; the caller owns the input.
class CommHttpServerRequest
{
public:
    enum
    {
        stateRequestLine = 0,
        stateHeaders = 1,
        stateComplete = 2,
    };
    // Default cap on the bytes of one head, request line and header lines together.
    static constexpr uint32_t defaultMaxHeadSize = 64 * 1024;

    int32_t state = stateRequestLine;
    PString line; // the line being assembled
    PString method;
    // An absolute URI ("http://", "https://") split; any other: empty host, port 0, the URI as path.
    CommHttpUrl url;
    CommHttpHeaderList headers; // names as received
    uint32_t maxHeadSize = defaultMaxHeadSize; // a longer head raises PInternalError

    // Keeps maxHeadSize.
    void clear();
    // Consumes bytes from p on (advancing it): true when the head became complete (p then stands at
    // the first body byte), false when all n bytes went without completing it. PInternalError for
    // a malformed request line or a head longer than maxHeadSize; PAssert once complete.
    bool parse(const uint8_t*& p, size_t n);
    // First value whose name matches ignoring ASCII case, or null. PAssert before the head is complete.
    const char* getHeader(const char* name) const;

private:
    uint32_t headSize = 0; // bytes of the head consumed so far

    bool _processLine();
    void _parseRequestLine();
};

// Composes an HTTP/1.0 response head.
class CommHttpServerResponse
{
public:
    int32_t status = 200;
    PString reason = "OK";
    CommHttpHeaderList headers;

    void reset();
    void setStatus(int32_t code, const char* reason_);
    void addHeader(const char* name, const char* value);
    // Appends the head. A reason or header holding CR or LF is refused with PInternalError before
    // anything is appended.
    void compose(PString& out) const;
};

#endif
