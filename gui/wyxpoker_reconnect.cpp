#include "gui/wyxpoker.h"

#include <algorithm>

#include "gui/commclientprocessor.h"
#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/wyxpoker_comm.h"
#include "gui/wyxpoker_signal.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// The log-in state changed because every connection goes down for a reconnect.
constexpr int32_t authChangedReconnect = 4;
// The close the owners of the connections see: a normal one.
constexpr int closedForReconnect = 1;

bool isKept(const CommClientConnection* conn, const CommClientConnection* const* keep)
{
    for (; keep && *keep; ++keep)
        if (*keep == conn)
            return true;
    return false;
}
}

void AppModule::postReconnectAll(const CommClientConnection* const* keep)
{
    if (!lobbyModule)
        throw PAssert("", "gui/WyxPoker.cpp", 1478);
    lobbyModule->getRegulatorConnection().clearPlayerStatus();
    std::vector<const CommClientConnection*> copy;
    for (; keep && *keep; ++keep)
        copy.push_back(*keep);
    if (!copy.empty())
        copy.push_back(nullptr);
    postToModuleSignal(new ReconnectKeepMessage(std::move(copy)));
}

int AppModule::reconnectAllLater()
{
    postReconnectAll(nullptr);
    return 1;
}

void AppModule::reconnectAll(const CommClientConnection* const* keep)
{
    PLog("reconnectAll");
    const CommClientGuardFactory& ownFactory = comm->uniformFactory;
    std::vector<ReconnectEntry> entries;
    for (_CommClientConnectionPool* pool : getConnectionPools()) {
        int pos = 0;
        for (CommClientConnection* conn = pool->firstConnection(pos); conn; conn = pool->nextConnection(pos)) {
            if (&conn->getGuardFactory() != &ownFactory || isKept(conn, keep))
                continue;
            entries.push_back({pool, conn, conn->getServer(), conn->getServerObject(), conn->getConnType()});
        }
    }
    for (const ReconnectEntry& entry : entries) {
        entry.pool->disconnect(*entry.connection);
        entry.connection->_safeClosed(closedForReconnect, "", nullptr);
    }
    authLevel = 0;
    notifyAuthChanged(nullptr, authChangedReconnect);
    if (!moduleSignal)
        throw PAssert("", "gui/WyxPoker.h", 3890);
    postToModuleSignal(new ReconnectEntriesMessage(std::move(entries)));
}

void AppModule::reconnectAll(const std::vector<ReconnectEntry>& entries)
{
    PLog("reconnectAll");
    const std::vector<_CommClientConnectionPool*>& pools = getConnectionPools();
    for (const ReconnectEntry& entry : entries) {
        // A pool that went meanwhile (its table window closed) took its connections with it.
        if (std::find(pools.begin(), pools.end(), entry.pool) == pools.end())
            continue;
        entry.pool->connect(*entry.connection, entry.server.c_str(), entry.serverObject.c_str(),
                            entry.connType.c_str());
    }
    // A lobby that went meanwhile took its regulator connection with it.
    if (lobbyModule)
        lobbyModule->getRegulatorConnection().checkPlayerStatus(lobbyModule->getLobbyParentReference(),
                                                                ConnectionCredentials::connectAlways);
}
