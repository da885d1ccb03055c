#ifndef rovazuz2a_commhttprequest_h_included
#define rovazuz2a_commhttprequest_h_included

#include <cstdint>

#include "rovazuz2a/commhttptext.h"
#include "rovazuz2a/commhttpurl.h"
#include "plib/pstring.h"

// Composes request heads; every composer appends to the caller's text. Composing adds the content
// headers to the list, so compose a fresh or cleared request each time. A host, path, method or
// header holding CR, LF or NUL is refused with PInternalError before anything is appended.
class CommHttpRequest : public CommHttpUrl
{
public:
    CommHttpHeaderList headers;
    PString proxyHost; // empty: no proxy
    int32_t proxyPort = 0;
    bool hostWithoutPort = false; // "Host" carries the host alone

    void clear();
    void setUrl(const char* url) { parse(url); }
    void setProxy(const char* host, int32_t port);
    void addHeader(const char* name, const char* value);
    void addConnectionClose() { addHeader("Connection", "close"); }

    void composeGet10(PString& out) { _compose(out, "GET", version10); }
    void composeGet11(PString& out) { _compose(out, "GET", version11); }
    void composePost10(PString& out, uint32_t contentLength, const char* contentType);
    void composePost11(PString& out, uint32_t contentLength, const char* contentType);
    void composeRequest10(PString& out, const char* method, uint32_t contentLength, const char* contentType);
    void composeRequest11(PString& out, const char* method, uint32_t contentLength, const char* contentType);
    // PAssert without a proxy.
    void composeConnect10(PString& out) { _composeConnect(out, version10); }
    void composeConnect11(PString& out) { _composeConnect(out, version11); }

private:
    static constexpr const char* version10 = " HTTP/1.0";
    static constexpr const char* version11 = " HTTP/1.1";

    void _addContentHeaders(uint32_t contentLength, const char* contentType);
    void _checkHead(const char* method) const;
    void _appendHeaders(PString& out) const;
    void _compose(PString& out, const char* method, const char* version);
    void _composeConnect(PString& out, const char* version);
};

#endif
