#ifndef plib_plib_h_included
#define plib_plib_h_included

// The base library's foundation: blocks and strings, errors, clocks, number texts, POSIX helpers.
#include "plib/pblock.h"
#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/pnumber.h"
#include "plib/pposix.h"
#include "plib/pstring.h"
#include "plib/ptime.h"

#endif
