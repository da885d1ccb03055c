#ifndef tools_echoservice_echosslerror_h_included
#define tools_echoservice_echosslerror_h_included

// Throws PSSLError "<where>: <what>: <the crypto library's text for its oldest queued error>"
// (without the last part when the library queued none) and clears the library's error queue.
[[noreturn]] void throwEchoSSLError(const char* where, const char* what);

inline void checkEchoSSL(bool ok, const char* where, const char* what)
{
    if (!ok)
        throwEchoSSLError(where, what);
}

#endif
