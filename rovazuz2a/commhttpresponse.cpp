#include "rovazuz2a/commhttpresponse.h"

#include <cstring>

#include "rovazuz2a/commhttphead.h"
#include "plib/perror.h"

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
    while (CommHttpHeadLines::readLine(line, headSize, maxHeadSize, "CommHttpResponse: response head too long", p, n))
        if (_processLine())
            return true;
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
        CommHttpHeadLines::addHeaderLine(headers, line);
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

const char* CommHttpResponse::getHeader(const char* name) const
{
    PASSERT(state == stateComplete);
    return CommHttpHeadLines::findHeader(headers, name);
}

int32_t CommHttpResponse::getStatus() const
{
    PASSERT(state == stateComplete);
    return status;
}
