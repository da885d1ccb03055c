#ifndef html_htmlplatformtimers_h_included
#define html_htmlplatformtimers_h_included

#include <cstdint>

class HtmlTimer;

// The platform timers that fire HtmlTimer objects: repeating run-loop timers of the main run loop
// on its clock, one per (timer, arming side). Main thread only.
namespace HtmlPlatformTimers
{
// (Re)arms the timer for that side: it fires every interval from now until stopped.
void start(HtmlTimer* timer, const void* side, uint32_t intervalMs);
// True when the timer was running for that side.
bool stop(HtmlTimer* timer, const void* side);
bool isRunning(HtmlTimer* timer, const void* side);
// Drops every platform timer a side armed (a window or an engine that goes away).
void dropSide(const void* side);
// Drops every platform timer of a timer that is going away.
void dropAll(HtmlTimer* timer);
}

#endif
