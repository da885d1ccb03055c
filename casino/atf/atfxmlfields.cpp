#include "casino/atf/atfxmlfields.h"

namespace Atf::detail
{
void composeXmlValue(const char* name, const CommSrvDate& v, PString& out)
{
    out.appendChar('<').append(name).appendChar('>');
    xmlComposeUINT16("year", v._year, out);
    xmlComposeBYTE("month", v._month, out);
    xmlComposeBYTE("day", v._day, out);
    xmlCloseTag(name, out);
}

bool readXmlValue(PBlock& text, CommSrvDate& v)
{
    // The date's children are the first three of a time's.
    CommSrvTime time;
    time._year = v._year;
    time._month = v._month;
    time._day = v._day;
    if (!xmlParseSrvTime(text, time))
        return false;
    v._year = time._year;
    v._month = time._month;
    v._day = time._day;
    return true;
}
}
