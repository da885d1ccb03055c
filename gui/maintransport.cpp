#include "gui/maintransport.h"

#include <unistd.h>

#include <future>
#include <mutex>

#include "platform/core/mainrunloop.h"
#include "platform/core/messageport.h"
#include "platform/core/runloop.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commqueue.h"

// What the transport thread and the main-loop blocks share; the dispatcher is emptied when the
// transport goes, so that blocks still queued drop their messages.
struct MainTransport::Shared
{
    std::mutex mutex;
    Dispatch dispatch;
    platform::RunLoop* loop = nullptr; // the transport thread's, while it runs
    bool stopping = false;
};

MainTransport::MainTransport(CommRoutingTable& table, Dispatch dispatch)
    : manager(table), shared(std::make_shared<Shared>())
{
    shared->dispatch = std::move(dispatch);
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> ready = started->get_future();
    thread = std::thread([this, started] { run(started); });
    try {
        ready.get();
    } catch (...) {
        thread.join();
        throw;
    }
}

MainTransport::~MainTransport()
{
    stop();
}

void MainTransport::stop()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = true;
        shared->dispatch = nullptr;
        if (shared->loop)
            shared->loop->stop();
    }
    thread.join();
}

void MainTransport::run(const std::shared_ptr<std::promise<void>>& started)
{
    PLog("TransportThread::run() - Starting");
    platform::RunLoop loop;
    char name[96];
    snprintf(name, sizeof name, "%s:%u,%u", CommMac10XThreadManager::mainTransportName,
             static_cast<unsigned>(getpid()), 0u);
    const std::shared_ptr<Shared> state = shared;
    const uint32_t messageId = CommMac10XThreadManager::mainMessageId;
    std::shared_ptr<platform::LocalMessagePort> port = platform::LocalMessagePort::create(
        name,
        [state, messageId](int32_t id, const uint8_t* data, size_t size) {
            if (static_cast<uint32_t>(id) != messageId)
                return;
            auto msg = std::make_unique<_CommMsg>();
            CommMac10XThreadManager::readPortMessage(*msg, data, size);
            try {
                handToMain(state, std::move(msg));
            } catch (PError& err) {
                PLog("catch in TransportThread::handleCommMessage: %s", err.message());
            } catch (...) {
                PLog("catch ... in TransportThread::handleCommMessage");
            }
        },
        [messageId](int32_t id, const uint8_t* data, size_t size) {
            _CommMsg dropped; // frees the body of a message that was never delivered
            if (static_cast<uint32_t>(id) == messageId)
                CommMac10XThreadManager::readPortMessage(dropped, data, size);
        });
    try {
        if (!port)
            throw PInternalError("TransportThread: the main transport's port exists already");
        loop.addSource(port->runLoopSource(), platform::commonRunLoopModes);
        manager.createTransport(inter, name, messageId);
    } catch (...) {
        if (port)
            port->invalidate();
        started->set_exception(std::current_exception());
        return;
    }
    bool stopping;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->loop = &loop;
        stopping = shared->stopping;
    }
    started->set_value();
    if (!stopping)
        loop.run();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->loop = nullptr;
    }
    manager.destroyTransport(inter);
    port->invalidate();
    loop.removeSource(port->runLoopSource(), platform::commonRunLoopModes);
    PLog("TransportThread::run() - Ending");
}

void MainTransport::handToMain(const std::shared_ptr<Shared>& shared, std::unique_ptr<_CommMsg> msg)
{
    std::shared_ptr<_CommMsg> carried(msg.release());
    platform::mainQueueAsync([shared, carried] {
        MainTransport::Dispatch dispatch;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            dispatch = shared->dispatch;
        }
        if (!dispatch)
            return; // the transport has gone: the message is dropped
        try {
            dispatch(*carried);
        } catch (PError& err) {
            PLog("catch '%s' in TransportThread::handleMessage()", err.message());
        } catch (...) {
            PLog("catch ... in TransportThread::handleMessage()");
        }
    });
}
