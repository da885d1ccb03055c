#include "rovazuz2a/commhttpbodyreader.h"

#include <algorithm>

#include "plib/perror.h"

void CommHttpBodyReader::init(const CommHttpResponse& response_)
{
    response = response_;
    state = stateStart;
    length = 0;
    bodySize = 0;
    line.clear();
    const char* encoding = response.getHeader("Transfer-Encoding");
    chunked = encoding && PString::compareIgnoreCase(encoding, "chunked") == 0;
    if (chunked)
        return;
    if (const char* contentLength = response.getHeader("Content-Length")) {
        const char* after = CommHttpText::parseDecimal(contentLength, maxBodySize, length);
        if (!after || *after)
            throw PInternalError("CommHttpBodyReader: invalid Content-Length");
    }
}

uint32_t CommHttpBodyReader::next(const uint8_t*& p, size_t n)
{
    if (chunked)
        return _nextChunked(p, n);
    if (state == stateStart) {
        state = stateLastChunk;
        return length;
    }
    state = stateFinished;
    return 0;
}

uint32_t CommHttpBodyReader::_nextChunked(const uint8_t*& p, size_t n)
{
    for (;;) {
        if (state == stateFinished)
            return 0;
        if (line.length() >= maxChunkLine)
            throw PInternalError("CommHttpBodyReader: chunk line too long");
        size_t take = std::min<size_t>(n, maxChunkLine - line.length());
        const uint8_t* start = p;
        bool complete = CommHttpText::readLineCRLF(line, p, take);
        n -= static_cast<size_t>(p - start);
        if (!complete) {
            if (line.length() >= maxChunkLine)
                throw PInternalError("CommHttpBodyReader: chunk line too long");
            PASSERT(n == 0);
            return needMoreInput;
        }
        switch (state) {
        case stateStart:
        case stateChunkEnd:
            if (uint32_t size = _chunkSize()) {
                state = stateChunkData;
                return size;
            }
            state = stateLastChunk;
            break;
        case stateChunkData:
            line.clear();
            state = stateChunkEnd;
            break;
        default:
            line.clear();
            state = stateFinished;
            return 0;
        }
    }
}

uint32_t CommHttpBodyReader::_chunkSize()
{
    uint32_t size = 0;
    const char* after = CommHttpText::parseHex(line.c_str(), maxBodySize - bodySize, size);
    line.clear();
    if (!after)
        throw PInternalError("CommHttpBodyReader: invalid chunk size or body too large");
    bodySize += size;
    return size;
}
