#ifndef tools_serverkit_serversslerror_h_included
#define tools_serverkit_serversslerror_h_included

// Throws PSSLError "<where>: <what>: <the crypto library's text for its oldest queued error>"
// (without the last part when the library queued none) and clears the library's error queue.
[[noreturn]] void throwServerSSLError(const char* where, const char* what);

inline void checkServerSSL(bool ok, const char* where, const char* what)
{
    if (!ok)
        throwServerSSLError(where, what);
}

#endif
