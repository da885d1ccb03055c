#include <algorithm>
#include <utility>

#include "plib/plog.h"
#include "rovazuz2a/_commtmclient.h"

void _CommClientQueueStatistics::SumMax::add(uint32_t v)
{
    sum += v;
    max = std::max(max, v);
}

void _CommClientQueueStatistics::SumMax::take(uint32_t samples_, uint32_t& average, uint32_t& maximum)
{
    const uint32_t total = std::exchange(sum, 0);
    average = samples_ ? total / samples_ : 0;
    maximum = std::exchange(max, 0);
}

void _CommClientQueueStatistics::noteQueueLength(uint32_t length)
{
    secondQueueLength = std::max(secondQueueLength, length);
}

void _CommClientQueueStatistics::noteTimeInQueue(uint32_t ms)
{
    secondTimeInQueue = std::max(secondTimeInQueue, ms);
}

void _CommClientQueueStatistics::endSecond(int gatherStatistic)
{
    if (gatherStatistic == 0) {
        // Switched off: the figures are cleared once, and nothing is counted.
        if (!cleared)
            clear();
        return;
    }
    cleared = false;
    ++samples;
    queueLength.add(std::exchange(secondQueueLength, 0));
    timeInQueue.add(std::exchange(secondTimeInQueue, 0));
}

void _CommClientQueueStatistics::noteSendQueue(uint32_t length, uint32_t ms)
{
    sendQueueLength.add(length);
    sendQueueTime.add(ms);
}

void _CommClientQueueStatistics::report(int gatherStatistic, uint32_t& maxQueueSize, uint32_t& maxTimeInQueue,
                                        uint32_t& maxSlotQueue, uint32_t& maxTimeInSlotQueue)
{
    if (gatherStatistic == 0)
        return;
    const uint32_t n = std::exchange(samples, 0);
    uint32_t lengthAverage, timeAverage;
    queueLength.take(n, lengthAverage, maxQueueSize);
    timeInQueue.take(n, timeAverage, maxTimeInQueue);
    PLog("QueueSize(max)=%u(%u), time in queue(max)=%u(%u)", lengthAverage, maxQueueSize, timeAverage,
         maxTimeInQueue);
    maxSlotQueue = 0;
    maxTimeInSlotQueue = 0;
    if (gatherStatistic < 2)
        return;
    uint32_t sendLengthAverage, sendTimeAverage;
    sendQueueLength.take(n, sendLengthAverage, maxSlotQueue);
    sendQueueTime.take(n, sendTimeAverage, maxTimeInSlotQueue);
    if (maxTimeInSlotQueue > 32 || sendLengthAverage != 0 || maxSlotQueue != 0 || sendTimeAverage >= 33)
        PLog("queue(max) = %u(%u), time in queue(max) = %u(%u)", sendLengthAverage, maxSlotQueue, sendTimeAverage,
             maxTimeInSlotQueue);
}

void _CommClientQueueStatistics::clear()
{
    *this = _CommClientQueueStatistics();
    cleared = true;
}
