#ifndef rovazuz2a_commhttpresponse_h_included
#define rovazuz2a_commhttpresponse_h_included

#include <cstddef>
#include <cstdint>

#include "rovazuz2a/commhttptext.h"
#include "plib/pstring.h"

// Reads a response head from bytes as they arrive; the caller owns the input.
class CommHttpResponse
{
public:
    enum
    {
        stateStatusLine = 0,
        stateHeaders = 1,
        stateComplete = 2,
    };
    // Default cap on the bytes of one head, status line and header lines together.
    static constexpr uint32_t defaultMaxHeadSize = 64 * 1024;

    int32_t state = stateStatusLine;
    int32_t http11 = 0;
    PString line; // the line being assembled
    int32_t status = 0;
    PString reason;
    CommHttpHeaderList headers; // names as received
    uint32_t maxHeadSize = defaultMaxHeadSize; // a longer head raises PInternalError

    // Keeps maxHeadSize.
    void clear();
    // Consumes bytes from p on (advancing it): true when the head became complete (p then stands at
    // the first body byte), false when all n bytes went without completing it. PInternalError for
    // a malformed status line or a head longer than maxHeadSize; PAssert once complete.
    bool parse(const uint8_t*& p, size_t n);
    // First value whose name matches ignoring ASCII case, or null. PAssert before the head is complete.
    const char* getHeader(const char* name) const;
    int32_t getStatus() const;

private:
    uint32_t headSize = 0; // bytes of the head consumed so far

    bool _processLine();
    void _parseStatusLine();
};

#endif
