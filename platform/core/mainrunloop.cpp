#include "platform/core/mainrunloop.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace platform
{
namespace
{
// Forwards to the clock in place, so that the one main loop keeps its clock object for life.
class MainClock : public Clock
{
public:
    int64_t monotonicUsec() override { return target().monotonicUsec(); }
    int waitSliceMs() override { return target().waitSliceMs(); }

    std::atomic<Clock*> override{nullptr};

private:
    Clock& target()
    {
        Clock* clock = override.load();
        return clock ? *clock : systemClock();
    }
};

MainClock& theMainClock()
{
    static MainClock clock;
    return clock;
}
}

RunLoop& mainRunLoop()
{
    static RunLoop loop(theMainClock());
    return loop;
}

Clock& mainClock()
{
    return theMainClock();
}

namespace
{
struct MainQueue
{
    std::mutex mutex;
    std::deque<std::function<void()>> blocks;
    std::shared_ptr<RunLoopSource> source;

    MainQueue()
    {
        source = RunLoopSource::create([this] { drain(); });
        mainRunLoop().addSource(source, commonRunLoopModes);
    }

    // Runs the blocks queued so far; later ones wait for the next pass, so that a block that
    // queues another never starves the loop.
    void drain()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(blocks);
        }
        while (!batch.empty()) {
            std::function<void()> block = std::move(batch.front());
            batch.pop_front();
            try {
                block();
            } catch (...) {
                // The rest of the batch keeps its turn ahead of anything queued later.
                std::lock_guard<std::mutex> lock(mutex);
                blocks.insert(blocks.begin(), std::make_move_iterator(batch.begin()),
                              std::make_move_iterator(batch.end()));
                source->signal();
                throw;
            }
        }
    }
};

MainQueue& theMainQueue()
{
    static MainQueue queue;
    return queue;
}
}

void mainQueueAsync(std::function<void()> block)
{
    MainQueue& queue = theMainQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.blocks.push_back(std::move(block));
    }
    queue.source->signal();
}

void setMainClock(Clock* clock)
{
    theMainClock().override.store(clock);
}
}
