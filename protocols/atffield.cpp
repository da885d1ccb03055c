#include "protocols/atffield.h"

#include "rovazuz2a/commguard.h"

namespace Atf
{
const char* srvTimeToString(PString& out, const CommSrvTime& t)
{
    out.appendChar('{').appendUint(t._year).appendChar('-').appendUint(t._month).appendChar('-').appendUint(t._day);
    out.appendChar(' ').appendUint(t._hour).appendChar(':').appendUint(t._minute).appendChar(':');
    out.appendUint(t._second).appendChar('}');
    return out.c_str();
}

void wipeText(PString& s)
{
    commGuardWipe(s);
}

void emptyText(PString& s)
{
    if (s.p)
    {
        s.p[0] = 0;
        s.sz = 1;
    }
}
}
