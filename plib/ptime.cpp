#include "plib/ptime.h"

#include "plib/pclock.h"
#include "plib/perror.h"

time_t PTime::now(time_t* out)
{
    time_t t = static_cast<time_t>(PClock::wallTime().sec);
    if (out)
        *out = t;
    return t;
}

uint32_t currentTimeSec(uint32_t* out)
{
    uint32_t sec = static_cast<uint32_t>(PClock::wallTime().sec);
    if (out)
        *out = sec;
    return sec;
}

uint32_t currentTimeSecMs(uint32_t* msOut)
{
    return static_cast<uint32_t>(currentTimeSecMs64(msOut));
}

uint64_t currentTimeSecMs64(uint32_t* msOut)
{
    PWallTime t = PClock::wallTime();
    if (msOut)
        *msOut = static_cast<uint32_t>(t.usec / 1000);
    return static_cast<uint64_t>(t.sec);
}

uint32_t currentTimeUsec()
{
    return static_cast<uint32_t>(PClock::wallTime().usec);
}

uint32_t getSystemTicksMs()
{
    // Whole 10 ms ticks of the monotonic clock, as the process clock ticks count them.
    return static_cast<uint32_t>(PClock::monotonicUsec() / 10000 * 10);
}

void PLocalTime::now(PLocalTime* out)
{
    PASSERT(plib_localtime(PTime::now(), out));
    out->tm_yday = 0;
    out->tm_isdst = -1;
}

bool PLocalTime::fromTime(time_t sec, PLocalTime* out)
{
    tm t;
    if (!plib_localtime(sec, &t))
        return false;
    *static_cast<tm*>(out) = t;
    return true;
}

int PLocalTime::compare(const tm& a, const tm& b)
{
    const int tm::*const fields[] = {&tm::tm_year, &tm::tm_mon, &tm::tm_mday, &tm::tm_hour, &tm::tm_min, &tm::tm_sec};
    for (const int tm::*field : fields)
        if (int d = a.*field - b.*field)
            return d;
    return 0;
}

time_t plib_mktime(struct tm* t)
{
    return mktime(t);
}

struct tm* plib_localtime(time_t sec, struct tm* out)
{
    return localtime_r(&sec, out);
}

struct tm* plib_localtime(time_t sec)
{
    thread_local tm buffer;
    return plib_localtime(sec, &buffer);
}

int32_t localUtcOffsetSec()
{
    tm t;
    PASSERT(plib_localtime(PTime::now(), &t));
    return static_cast<int32_t>(t.tm_gmtoff);
}
