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

// Appends the text with every character but the first and the last keep ones as "*" (the result
// has as many 16-bit characters as the text); the whole text when keep is not below its length.
void formatMaskedText(PString& out, const char* text, uint32_t keep);

#endif
