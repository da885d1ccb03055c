#ifndef plib_pzlib_h_included
#define plib_pzlib_h_included

// What the base library's compression units share of zlib. Include before anything else that
// includes zlib.h: input pointers are const.
#define ZLIB_CONST
#include <zlib.h>

#include "plib/perror.h"
#include "plib/pstring.h"

// The zlib version the initialisers are called with; the system was built against it.
inline const char* const plibZlibVersion = "1.2.8";

// PInternalError with the text followed by zlib's code in signed decimal.
[[noreturn]] inline void throwZlibError(const char* text, int code)
{
    PString msg(text);
    msg.appendInt(code);
    throw PInternalError(msg.c_str());
}

#endif
