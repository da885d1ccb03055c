#ifndef rovazuz2a_commhttpbodyreader_h_included
#define rovazuz2a_commhttpbodyreader_h_included

#include <cstddef>
#include <cstdint>

#include "rovazuz2a/commhttpresponse.h"
#include "plib/pstring.h"

// The body framing of one response: sized by Content-Length or chunked. The caller takes the body
// bytes from its input itself; the reader only says how many and reads the chunk lines.
class CommHttpBodyReader
{
public:
    // 0 before the first part; chunked: 1 inside chunk data, 2 line after chunk data read, 3 last
    // chunk seen, 4 finished; sized: 3 body reported, 4 finished.
    enum
    {
        stateStart = 0,
        stateChunkData = 1,
        stateChunkEnd = 2,
        stateLastChunk = 3,
        stateFinished = 4,
    };
    static constexpr uint32_t needMoreInput = 0xFFFFFFFF;
    // Default caps on what a peer may announce: the whole body, and one chunk line.
    static constexpr uint32_t defaultMaxBodySize = 1024 * 1024 * 1024;
    static constexpr uint32_t defaultMaxChunkLine = 1024;

    bool chunked = false;
    uint32_t length = 0; // Content-Length when not chunked
    int32_t state = stateStart;
    CommHttpResponse response;
    PString line; // the chunk line being assembled
    uint32_t maxBodySize = defaultMaxBodySize;
    uint32_t maxChunkLine = defaultMaxChunkLine;

    // Decides the framing from a complete head. PInternalError for a Content-Length that is not a
    // decimal number or exceeds maxBodySize.
    void init(const CommHttpResponse& response_);
    // The size of the next part of the body to take unchanged from the input, 0 when the body is
    // finished, needMoreInput when the n bytes ended inside a chunk line. PInternalError for a
    // malformed chunk size, a chunk line longer than maxChunkLine or a body above maxBodySize.
    uint32_t next(const uint8_t*& p, size_t n);

private:
    uint32_t bodySize = 0; // chunk data announced so far

    uint32_t _nextChunked(const uint8_t*& p, size_t n);
    uint32_t _chunkSize();
};

#endif
