#ifndef gui_wyxpoker_comm_h_included
#define gui_wyxpoker_comm_h_included

#include <memory>

#include "gui/authserverconn.h"
#include "gui/commclientprocessor.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commguardpwd.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmclient.h"

// "PPWDSID" with the module as its auth callback. Every rule of the module is a "wyxssl0://" link,
// so the factory is told its link is encrypted.
class AppModule::ClientPasswordGuardFactory : public CommClientPlainTextPasswordSidGuardFactory
{
public:
    explicit ClientPasswordGuardFactory(CommClientAuthCallback& callback);
};

// Delegates every operation to the active factory (not owned).
class AppModule::CommClientUniformGuardFactory : public CommClientGuardFactory
{
public:
    explicit CommClientUniformGuardFactory(CommClientGuardFactory& initial) : activeGuardFactory(&initial) {}

    void setActive(CommClientGuardFactory& factory) { activeGuardFactory = &factory; }
    CommClientGuardFactory& active() const { return *activeGuardFactory; }

    std::unique_ptr<CommClientGuardAuth> createAuth() override { return activeGuardFactory->createAuth(); }
    void composeGuardNames(CommMsgBody& msg) const override { activeGuardFactory->composeGuardNames(msg); }
    std::unique_ptr<CommClientGuard> createGuard(const char* name, CommClientGuardAuth* auth) override
    {
        return activeGuardFactory->createGuard(name, auth);
    }

private:
    CommClientGuardFactory* activeGuardFactory;
};

// The module's log-in and messaging objects, in the order they are built; destroyed in reverse, so
// connections leave the pools before the pools go, and the thread managers before the routing table.
struct AppModule::CommObjects
{
    // The module as the guards' auth callback.
    class AuthCallback : public CommClientAuthCallback
    {
    public:
        explicit AuthCallback(AppModule& module_) : module(module_) {}
        void getAuthData(PString& user, PString& password, PString& pin, CommMsgBody& extra) override
        {
            module.getAuthData(user, password, pin, extra);
        }

    private:
        AppModule& module;
    };

    explicit CommObjects(AppModule& module);
    // Stops the routing table's threads when they were started (at most 5 seconds).
    ~CommObjects();

    AuthCallback callback;
    CommMsgBody instanceParam;
    CommClientConnectionPoolList connectionPools;
    CommRoutingTable routingTable;
    std::unique_ptr<CommClientThreadManagerSSL> clientThreadManager;
    std::unique_ptr<_CommClientProcessor> processor;
    ClientPasswordGuardFactory passwordFactory;
    CommClientUniformGuardFactory uniformFactory;
    AuthServerConnection authServer;
};

#endif
