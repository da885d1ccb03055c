#include "rovazuz2a/commhttpresponse.h"

#include <algorithm>
#include <cstring>

#include "plib/perror.h"

namespace
{
const char* const commHttpBlanks = " \t";

PString trimBlanks(const char* begin, const char* end)
{
    while (begin < end && std::strchr(commHttpBlanks, *begin))
        ++begin;
    while (end > begin && std::strchr(commHttpBlanks, end[-1]))
        --end;
    return PString(begin, end);
}
}

void CommHttpResponse::clear()
{
    state = stateStatusLine;
    http11 = 0;
    line.clear();
    status = 0;
    reason.clear();
    headers.clear();
    headSize = 0;
}

bool CommHttpResponse::parse(const uint8_t*& p, size_t n)
{
    PASSERT(state < stateComplete);
    while (n > 0) {
        if (headSize >= maxHeadSize)
            throw PInternalError("CommHttpResponse: response head too long");
        size_t take = std::min<size_t>(n, maxHeadSize - headSize);
        const uint8_t* start = p;
        bool complete = CommHttpText::readLineCRLF(line, p, take);
        size_t used = static_cast<size_t>(p - start);
        headSize += static_cast<uint32_t>(used);
        n -= used;
        if (complete && _processLine())
            return true;
    }
    return false;
}

bool CommHttpResponse::_processLine()
{
    if (line.isEmpty()) {
        if (state == stateStatusLine)
            status = 200;
        state = stateComplete;
        return true;
    }
    if (state == stateStatusLine)
        _parseStatusLine();
    else
        _parseHeaderLine();
    line.clear();
    return false;
}

void CommHttpResponse::_parseStatusLine()
{
    const char* s = line.c_str();
    if (std::strncmp(s, "HTTP/", 5) != 0)
        throw PInternalError("'HTTP/' expected at the beginning of HTTP status line");
    http11 = std::strncmp(s + 5, "1.1", 3) == 0;
    const char* space = std::strchr(s, ' ');
    if (!space)
        throw PInternalError("Status code expected in HTTP status line");
    uint32_t code = 0;
    const char* after = CommHttpText::parseDecimal(space + 1, 999, code);
    if (!after || (*after && *after != ' '))
        throw PInternalError("Status code expected in HTTP status line");
    if (*after != ' ')
        throw PInternalError("Reason string expected in HTTP status line");
    status = static_cast<int32_t>(code);
    reason = after + 1;
    state = stateHeaders;
}

void CommHttpResponse::_parseHeaderLine()
{
    const char* s = line.c_str();
    const char* end = s + std::strlen(s);
    if ((*s == ' ' || *s == '\t') && !headers.empty()) {
        headers.back().second.appendChar(' ').append(trimBlanks(s, end));
        return;
    }
    const char* colon = std::strchr(s, ':');
    if (colon)
        headers.emplace_back(PString(s, colon), trimBlanks(colon + 1, end));
}

const char* CommHttpResponse::getHeader(const char* name) const
{
    PASSERT(state == stateComplete);
    for (const auto& [headerName, value] : headers)
        if (PString::compareIgnoreCase(headerName.c_str(), name) == 0)
            return value.c_str();
    return nullptr;
}

int32_t CommHttpResponse::getStatus() const
{
    PASSERT(state == stateComplete);
    return status;
}
