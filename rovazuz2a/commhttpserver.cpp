#include "rovazuz2a/commhttpserver.h"

#include <cstring>

#include "rovazuz2a/commhttphead.h"
#include "plib/perror.h"

void CommHttpServerRequest::clear()
{
    state = stateRequestLine;
    line.clear();
    method.clear();
    url.host.clear();
    url.port = 0;
    url.path.clear();
    headers.clear();
    headSize = 0;
}

bool CommHttpServerRequest::parse(const uint8_t*& p, size_t n)
{
    PASSERT(state < stateComplete);
    while (CommHttpHeadLines::readLine(line, headSize, maxHeadSize, "CommHttpServerRequest: request head too long",
                                       p, n))
        if (_processLine())
            return true;
    return false;
}

bool CommHttpServerRequest::_processLine()
{
    if (state == stateRequestLine) {
        // Blank lines before the request line are allowed.
        if (!line.isEmpty())
            _parseRequestLine();
    } else if (line.isEmpty()) {
        state = stateComplete;
        return true;
    } else {
        CommHttpHeadLines::addHeaderLine(headers, line);
    }
    line.clear();
    return false;
}

void CommHttpServerRequest::_parseRequestLine()
{
    const char* s = line.c_str();
    const char* space = std::strchr(s, ' ');
    if (!space)
        throw PInternalError("Request-URI expected in HTTP request line");
    const char* uri = space + 1;
    const char* second = std::strchr(uri, ' ');
    if (!second)
        throw PInternalError("HTTP-Version expected in HTTP request line");
    if (std::strncmp(second + 1, "HTTP/", 5) != 0)
        throw PInternalError("'HTTP/' expected in HTTP request line");
    PString uriText(uri, second);
    if (std::strncmp(uri, "http://", 7) == 0 || std::strncmp(uri, "https://", 8) == 0) {
        url.parse(uriText.c_str());
    } else {
        url.host.clear();
        url.port = 0;
        url.path = uriText;
    }
    method = PString(s, space);
    state = stateHeaders;
}

const char* CommHttpServerRequest::getHeader(const char* name) const
{
    PASSERT(state == stateComplete);
    return CommHttpHeadLines::findHeader(headers, name);
}

void CommHttpServerResponse::reset()
{
    status = 200;
    reason = "OK";
    headers.clear();
}

void CommHttpServerResponse::setStatus(int32_t code, const char* reason_)
{
    status = code;
    reason = reason_;
}

void CommHttpServerResponse::addHeader(const char* name, const char* value)
{
    headers.emplace_back(PString(name), PString(value));
}

void CommHttpServerResponse::compose(PString& out) const
{
    static const char* const owner = "CommHttpServerResponse";
    CommHttpText::checkLineText(owner, "reason", reason);
    for (const auto& [name, value] : headers) {
        CommHttpText::checkLineText(owner, "header name", name);
        CommHttpText::checkLineText(owner, "header value", value);
    }
    out.append("HTTP/1.0 ").appendInt(status).appendChar(' ').append(reason).append("\r\n");
    for (const auto& [name, value] : headers)
        out.append(name).append(": ").append(value).append("\r\n");
    out.append("\r\n");
}
