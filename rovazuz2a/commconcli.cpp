#include "rovazuz2a/commconcli.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commrtable.h"

namespace
{
constexpr int inProcessLink = 3; // the routing table's mark of an in-process link
}

// CommConsoleClientInterface

void CommConsoleClientInterface::_post(_CommMsg& msg)
{
    PASSERT(physConn);
    manager->routingTable.routeIncomingMessage(physConn, 0, 0, msg);
}

uint32_t CommConsoleClientInterface::_postTimer(_CommMsg& msg, int msec)
{
    manager->_postTimer(*this, msg, msec);
    return 0;
}

// _CommConsoleClientThread

void _CommConsoleClientThread::run()
{
    try {
        for (;;) {
            _CommMsg msg;
            if (queue.waitPop(msg, -1) == 1) {
                PLog("ConsoleClientThread shutdown - exiting");
                break;
            }
            _deliver(msg);
        }
    } catch (const PError& e) {
        PLog("ConsoleClientThread exception: %s", e.message());
    }
    markExited(false);
}

void _CommConsoleClientThread::_deliver(_CommMsg& msg)
{
    if (msg.slot == CommConsoleClientThreadManager::kindCommand) {
        const char* command;
        CommMsgParser(msg.body).parseString(command);
        try {
            client.processCommand(command);
        } catch (const PError& e) {
            PLog("PError caught in ClientObject::processCommand('%s'): %s", command, e.message());
        } catch (...) {
            PLog("... caught in ClientObject::processCommand('%s')", command);
        }
        return;
    }
    if (msg.slot != CommConsoleClientThreadManager::kindMessage)
        return;
    if (msg.channelId != channelId) {
        PLog("CommConsoleClientThread: message for obsolete channelId=%08X - ignored", msg.channelId);
        return;
    }
    try {
        client.processMessage(msg);
    } catch (const PError& e) {
        PLog("PError caught in ClientObject::processMessage(): %s", e.message());
    } catch (...) {
        PLog("... caught in ClientObject::processMessage()");
    }
}

// _CommConsoleClientTimerThread

void _CommConsoleClientTimerThread::processTimerMessage(_CommMsg& msg)
{
    manager._deliverTimer(msg);
}

// CommConsoleClientThreadManager

CommConsoleClientThreadManager::CommConsoleClientThreadManager(CommRoutingTable& table)
    : CommThreadManager(table, 0), timerThread(std::make_unique<_CommConsoleClientTimerThread>(*this))
{
}

CommConsoleClientThreadManager::~CommConsoleClientThreadManager()
{
    timerThread->join();
}

std::unique_ptr<CommConsoleClientInterface> CommConsoleClientThreadManager::createInterface()
{
    PLock lock(cs);
    auto inter = std::make_unique<CommConsoleClientInterface>(*this, static_cast<int>(clients.size()));
    clients.push_back(_Entry{-1, nullptr, inter.get()});
    return inter;
}

void CommConsoleClientThreadManager::registerClient(CommConsoleClientObject& client)
{
    PLock lock(cs);
    // The client's own interface names its entry.
    for (_Entry& entry : clients) {
        if (entry.inter == client.inter) {
            PASSERT(!entry.client);
            entry.client = &client;
            return;
        }
    }
    PASSERT(false);
}

void CommConsoleClientThreadManager::start()
{
    PLock lock(cs);
    for (_Entry& entry : clients) {
        PASSERT(entry.client);
        entry.inter->physConn = routingTable.createIncomingPhysConn(address, this);
        const int n = allocThreadIndex();
        entry.slot = n;
        auto thread = std::make_unique<_CommConsoleClientThread>(*this, *entry.client);
        thread->channelId = nextChannelId();
        _CommConsoleClientThread& started = *thread;
        threads[n].thread = std::move(thread);
        routingTable.physicalConnConnected(entry.inter->physConn, n, 0, started.channelId, inProcessLink);
        _CommMsg connect(_COMM_MSGTYPE_PHYSICAL_CONNECT, _CommMsg::priorityNotSet);
        entry.client->processMessage(connect);
        started.start();
        PLog("Started Console Client thread #%d", n);
    }
    timerThread->start();
}

void CommConsoleClientThreadManager::broadcastCommand(const char* command)
{
    PLock lock(cs);
    for (const _Entry& entry : clients) {
        if (entry.slot < 0 || !threads[entry.slot].thread)
            continue;
        CommMsgBody body;
        body.composeString(command);
        _CommMsg msg(0, commandPriority, body);
        msg.slot = kindCommand;
        threads[entry.slot].thread->queue.push(msg);
    }
}

void CommConsoleClientThreadManager::_postTimer(const CommConsoleClientInterface& inter, _CommMsg& msg, int msec)
{
    PLock lock(cs);
    const _Entry& entry = clients[inter.index];
    PASSERT(entry.slot >= 0 && inter.physConn);
    msg.slot = static_cast<uint16_t>(entry.slot);
    msg.channelId = static_cast<_CommConsoleClientThread&>(*threads[entry.slot].thread).channelId;
    timerThread->push(msg, msec);
}

void CommConsoleClientThreadManager::_deliverTimer(_CommMsg& msg)
{
    PLock lock(cs);
    const int n = msg.slot;
    msg.slot = kindMessage;
    if (n < static_cast<int>(threads.size()) && threads[n].thread)
        threads[n].thread->queue.push(msg);
}

void CommConsoleClientThreadManager::shutdown()
{
    PLock lock(cs);
    CommThreadManager::shutdown();
    timerThread->shutdown();
}

bool CommConsoleClientThreadManager::isTerminated()
{
    PLock lock(cs);
    return CommThreadManager::isTerminated() && timerThread->isFinished();
}
