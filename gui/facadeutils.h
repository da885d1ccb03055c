#ifndef gui_facadeutils_h_included
#define gui_facadeutils_h_included

#include <cstdint>
#include <ctime>
#include <utility>

class PCurrency;
class PString;

// Small text and time utilities of the cashier and account dialogs. Main thread only.

// Today's window from the start to the end time in the zone (a zone of 128 or more, taken as 16
// bits, is zone 1), as UTC seconds; "today" is the application module's current date in that zone.
// An end before the start lies on the next local day.
std::pair<time_t, time_t> getDailyTimeWindow(int32_t zone, int32_t startHour, int32_t startMinute, int32_t endHour,
                                             int32_t endMinute);

// Appends the deposit, pay or transfer limits (whole currency units): just the per-transaction
// amount with cents when it is 0 or all four are equal; otherwise the per-transaction part (only
// when below the 24-hour amount), "; ", then (after a line feed with newLine) the 24-hour, 7-day
// and 30-day amounts, each message HTML-escaped.
void formatLimitText(PString& out, const PCurrency& currency, uint32_t perTransaction, uint32_t day, uint32_t week,
                     uint32_t month, bool newLine);

// Appends the text with every character but the first and the last keep ones as "*" (the result
// has as many 16-bit characters as the text); the whole text when keep is not below its length.
void formatMaskedText(PString& out, const char* text, uint32_t keep);

#endif
