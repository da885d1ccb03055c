#include "rovazuz2a/commhttprequest.h"

#include "plib/perror.h"

namespace
{
const char* const commHttpRequestOwner = "CommHttpRequest";
}

void CommHttpRequest::clear()
{
    host.clear();
    port = 0;
    path.clear();
    headers.clear();
    proxyHost.clear();
    proxyPort = 0;
    hostWithoutPort = false;
}

void CommHttpRequest::setProxy(const char* host_, int32_t port_)
{
    proxyHost = host_;
    proxyPort = port_;
}

void CommHttpRequest::addHeader(const char* name, const char* value)
{
    headers.emplace_back(PString(name), PString(value));
}

void CommHttpRequest::composePost10(PString& out, uint32_t contentLength, const char* contentType)
{
    composeRequest10(out, "POST", contentLength, contentType);
}

void CommHttpRequest::composePost11(PString& out, uint32_t contentLength, const char* contentType)
{
    composeRequest11(out, "POST", contentLength, contentType);
}

void CommHttpRequest::composeRequest10(PString& out, const char* method, uint32_t contentLength,
                                       const char* contentType)
{
    _addContentHeaders(contentLength, contentType);
    _compose(out, method, version10);
}

void CommHttpRequest::composeRequest11(PString& out, const char* method, uint32_t contentLength,
                                       const char* contentType)
{
    _addContentHeaders(contentLength, contentType);
    _compose(out, method, version11);
}

void CommHttpRequest::_addContentHeaders(uint32_t contentLength, const char* contentType)
{
    PString type(contentType);
    CommHttpText::checkLineText(commHttpRequestOwner, "header", type);
    PString length;
    length.appendUint(contentLength);
    headers.emplace_back(PString("Content-Type"), std::move(type));
    headers.emplace_back(PString("Content-Length"), std::move(length));
}

void CommHttpRequest::_checkHead(const char* method) const
{
    CommHttpText::checkLineText(commHttpRequestOwner, "method", PString(method));
    CommHttpText::checkLineText(commHttpRequestOwner, "host", host);
    CommHttpText::checkLineText(commHttpRequestOwner, "path", path);
    CommHttpText::checkLineText(commHttpRequestOwner, "proxy host", proxyHost);
    for (const auto& [name, value] : headers) {
        CommHttpText::checkLineText(commHttpRequestOwner, "header", name);
        CommHttpText::checkLineText(commHttpRequestOwner, "header", value);
    }
}

void CommHttpRequest::_appendHeaders(PString& out) const
{
    for (const auto& [name, value] : headers)
        out.append(name).append(": ").append(value).append("\r\n");
    out.append("\r\n");
}

void CommHttpRequest::_compose(PString& out, const char* method, const char* version)
{
    _checkHead(method);
    out.append(method);
    if (proxyHost.isEmpty())
        out.appendChar(' ');
    else
        out.append(" http://").append(host).appendChar(':').appendInt(port);
    out.append(path).append(version).append("\r\n");
    out.append("Host: ").append(host);
    if (!hostWithoutPort)
        out.appendChar(':').appendInt(port);
    out.append("\r\n").append("Pragma: no-cache\r\n");
    _appendHeaders(out);
}

void CommHttpRequest::_composeConnect(PString& out, const char* version)
{
    PASSERT(!proxyHost.isEmpty());
    _checkHead("CONNECT");
    out.append("CONNECT ").append(host).appendChar(':').appendInt(port).append(version).append("\r\n");
    _appendHeaders(out);
}
