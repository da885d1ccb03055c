#ifndef gui_datefields_h_included
#define gui_datefields_h_included

#include "plib/commsrvtime.h"

// A real calendar date: year not 0, month 1 to 12, day within the month (29 February only in
// Gregorian leap years).
bool isValidDate(const CommSrvDate& date);

#endif
