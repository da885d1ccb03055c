#ifndef platform_core_mainrunloop_h_included
#define platform_core_mainrunloop_h_included

#include <functional>

#include "platform/core/clock.h"
#include "platform/core/runloop.h"

namespace platform
{
// The main thread's run loop (the stand-in of the main dispatch queue): one per process, made on
// first use. The program runs it; tests pump it with runInMode. Its clock is the main clock.
RunLoop& mainRunLoop();

// The main dispatch queue's stand-in: any thread hands a block to the main run loop, which runs the
// blocks one at a time, in the order they were handed over, in its common modes. Never runs the
// block inside the call.
void mainQueueAsync(std::function<void()> block);

// The clock the main run loop waits by: the system clock unless a test put its own in place.
Clock& mainClock();
// Makes the main run loop wait by clock (not owned; must outlive its use); null restores the
// system clock. Main thread, while the loop is not running.
void setMainClock(Clock* clock);
}

#endif
