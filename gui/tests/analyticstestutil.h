#ifndef gui_tests_analyticstestutil_h_included
#define gui_tests_analyticstestutil_h_included

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "gui/analyticssettings.h"
#include "gui/commclientprocessor.h"
#include "gui/googleanalyticsconnection.h"
#include "gui/tests/analyticsrecorder.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/comminterface.h"
#include "rovazuz2a/commqueue.h"
#include "rovazuz2a/commurl.h"

// The application's processor on an interface whose HTTP events wait in a queue until the test, as
// the main thread, hands them over.
class HttpDispatchInterface : public _CommClientOnlyInterface
{
public:
    void _post(_CommMsg&) override { ADD_FAILURE() << "unexpected post to the routing table"; }
    uint32_t _postTimer(_CommMsg&, int) override { return 0; }
    void postToApplication(_CommMsg& msg) override { queue.push(msg); }

    CommMsgQueue queue;
};

// The recorder named as the module's analytics endpoint, with the module's processor on a test
// dispatcher. The connection and the processor go with it.
class AnalyticsEndpoint
{
public:
    explicit AnalyticsEndpoint(AppModule& module_) : module(module_)
    {
        AnalyticsSettings::set("endpoint", recorder.endpoint().c_str());
        processor = &module.createConnectionPoolHolder(inter);
    }
    ~AnalyticsEndpoint()
    {
        module.deleteAnalyticsConnection();
        module.destroyConnectionPoolHolder();
        AnalyticsSettings::reset();
    }
    AnalyticsEndpoint(const AnalyticsEndpoint&) = delete;
    AnalyticsEndpoint& operator=(const AnalyticsEndpoint&) = delete;

    // Hands the HTTP events over until the connection is idle with nothing queued; false when the
    // events stopped first.
    bool pumpUntilIdle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs);
        for (;;) {
            GoogleAnalyticsConnection* connection = module.getAnalyticsConnection();
            if (!connection || (!connection->isBusy() && connection->queuedViews() == 0 &&
                                connection->queuedEvents() == 0))
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            _CommMsg msg;
            if (left <= 0 || inter.queue.waitPop(msg, static_cast<int>(left)) != 0)
                return false;
            processor->processMessage(msg);
        }
    }

    static std::string formEncoded(const std::string& text)
    {
        PString out;
        CommCgi::urlEncode(out, text.c_str());
        return out.c_str();
    }

    static constexpr int waitLimitMs = 20000;
    AppModule& module;
    AnalyticsRecorder recorder;
    HttpDispatchInterface inter;
    _CommClientProcessor* processor = nullptr;
};

#endif
