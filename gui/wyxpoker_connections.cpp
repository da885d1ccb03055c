#include "gui/wyxpoker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gui/appconnectsettings.h"
#include "gui/connectionsetup.h"
#include "gui/shortalphabet.h"
#include "gui/wyxpoker_comm.h"
#include "plib/pinitext.h"
#include "plib/plog.h"
#include "rovazuz2a/commsslclient.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
const char* const mainPattern = "ip:*:*";
const char* const docsPattern = "ip:*:*\\*\\docs";
const char* const localPattern = "local";
const char* const scheme = "wyxssl0://";

PString decimal(int32_t value)
{
    PString text;
    text.appendInt(value);
    return text;
}

PString indexedKey(const char* name, int index)
{
    PString key(name);
    key.appendInt(index);
    return key;
}

// The client thread manager's fixed options, in the order they are set.
const ConnectionSetup::Option fixedManagerOptions[] = {
    {"tcpconnect", "3"},
    {"sslconnect", "15"},
    {"threadpriority", "+2"},
};

// Options read from section Connect of user.ini, then of the application ini: {key, option, default}
// (no default: set only when found).
struct ConnectOptionRow
{
    const char* key;
    const char* option;
    const char* defaultValue;
};
const ConnectOptionRow managerOptionRows[] = {
    {"option.protocol", "protocol", nullptr},
    {"option.clientencryption", "clientencryption", nullptr},
    {"option.logfile", "logfile", nullptr},
    {"option.framesize", "framesize", "64000"},
    {"option.compressbits", "compressbits", nullptr},
};
}

PString AppModule::userThenAppString(const char* section, const char* key, const char* listSection)
{
    PString value = getUserIniString(section, key, "");
    if (value.isEmpty())
        value = getAppIniString(listSection ? listSection : section, key, "");
    return value;
}

void AppModule::buildConnectionSetup(ConnectionSetup& setup)
{
    const char* listSection = getUserIniInt("User", "RM", 1) != 0 ? "ConnectR" : "ConnectP";
    const int32_t userPort = getUserIniInt("Connect", "UserPort", 0);
    PString connectMode = getUserIniString("Connect", "Connect", "");
    if (const EncIniFile::Section* fibre = findUserIniSection("Fibre"))
        if (const char* value = fibre->getValue("Fibre"))
            connectMode.assign(value);
    PString userHost;
    if (PString::compareIgnoreCase(connectMode.c_str(), "User") == 0)
        userHost = getUserIniString("Connect", "UserHost", "");

    ConnectionSetup::ServerList main;
    std::set<PString> locations;
    if (!userHost.isEmpty()) {
        PString address(scheme);
        address.append(userHost).appendChar(':').append(userPort != 0 ? decimal(userPort).c_str() : "$1");
        main.add(address, 0, PString());
    } else {
        const int32_t docsPort = getAppIniInt("Connect", "DocsPort", 0);
        if (userPort == 0 && docsPort != 0) {
            ConnectionSetup::ServerList docs;
            for (int n = 0;; ++n) {
                PString hosts = getAppIniString(listSection, indexedKey("host", n).c_str(), "");
                if (hosts.isEmpty())
                    break;
                ConnectionSetup::addHosts(docs, hosts.c_str(), decimal(docsPort),
                                          getAppIniInt(listSection, indexedKey("weight", n).c_str(), 1),
                                          getAppIniString(listSection, indexedKey("loc", n).c_str(), ""));
            }
            locations.insert(docs.locationSet().begin(), docs.locationSet().end());
            if (!docs.empty())
                setup.rules.push_back(docs.takeRule(docsPattern));
        }
        if (const EncIniFile::Section* fibre = findUserIniSection("Fibre")) {
            for (const PNameValue& item : fibre->items) {
                if (!PIniText::sameNameAscii(item.name.c_str(), "Fibre"))
                    continue;
                PString decoded;
                if (decodeFibreValue(decoded, item.value.c_str()))
                    ConnectionSetup::addFibreList(main, decoded.c_str());
            }
        }
        for (int n = 0;; ++n) {
            PString hosts = getAppIniString(listSection, indexedKey("host", n).c_str(), "");
            if (hosts.isEmpty()) {
                if (n > 0)
                    break;
                hosts.assign("$0");
            }
            const PString port = userPort != 0 ? decimal(userPort)
                                               : getAppIniString(listSection, indexedKey("port", n).c_str(), "$1");
            ConnectionSetup::addHosts(main, hosts.c_str(), port.isEmpty() ? PString("$1") : port,
                                      getAppIniInt(listSection, indexedKey("weight", n).c_str(), 1),
                                      getAppIniString(listSection, indexedKey("loc", n).c_str(), ""));
        }
    }
    locations.insert(main.locationSet().begin(), main.locationSet().end());
    setup.rules.push_back(main.takeRule(mainPattern));

    setup.tableOptions.push_back({"failurestimeout", userThenAppString("Connect", "Timeout", nullptr)});
    if (setup.tableOptions.back().second.isEmpty())
        setup.tableOptions.back().second.assign("120");
    setup.tableOptions.push_back({"sendnewsubscription", "1"});

    setup.managerOptions.assign(std::begin(fixedManagerOptions), std::end(fixedManagerOptions));
    setup.managerOptions.push_back({"tcpnodelay", getUserIniString("Connect", "TcpNoDelay", "")});
    if (setup.managerOptions.back().second.isEmpty())
        setup.managerOptions.back().second.assign("1");
    const PString httpsProxy = getUserIniString("Connect", "HttpsProxy", "");
    if (!httpsProxy.isEmpty())
        setup.managerOptions.push_back({"httpsproxy", httpsProxy});
    for (const ConnectOptionRow& row : managerOptionRows) {
        PString value = userThenAppString("Connect", row.key, nullptr);
        if (value.isEmpty() && row.defaultValue)
            value.assign(row.defaultValue);
        if (!value.isEmpty())
            setup.managerOptions.push_back({row.option, value});
    }

    const ConnectOptionRow locationRows[] = {
        {"option.locationattempts", "locationattempts", "3"},
        {"option.locationfailureexpired", "locationfailureexpired", "600"},
    };
    for (const ConnectOptionRow& row : locationRows) {
        PString value = userThenAppString("Connect", row.key, listSection);
        if (value.isEmpty())
            value.assign(row.defaultValue);
        setup.tableOptions.push_back({row.option, value});
    }
    for (const PString& location : locations) {
        PString key("option.locationpriority.");
        key.append(location);
        if (!getAppIniString(listSection, key.c_str(), "").isEmpty())
            setup.locationPriorities.push_back({location, getAppIniInt(listSection, key.c_str(), 0)});
    }

    if (getAppIniInt("Debug", "PerformanceTrace", 0) != 0) {
        setup.tableOptions.push_back({"performance", "1"});
        setup.tableOptions.push_back({"performancetimer", "60000"});
        setup.managerOptions.push_back({"gatherstatistic", "1"});
    }
    setup.certificateFolder.assign(
        AppConnectSettings::get(getAppIniInt("Connect", "testcert", 0) != 0 ? "testtrustedcerts" : "trustedcerts"));
    setup.serverName = getAppIniString("Connect", "sni", "");
    if (setup.serverName.isEmpty())
        setup.serverName.assign("static");
    CommRule local;
    local.name.assign(localPattern);
    setup.rules.push_back(std::move(local));
}

void AppModule::addTrustedCertificates(const PString& folder)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(resourcesPath.c_str()) / folder.c_str();
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".pem")
            files.push_back(entry.path());
    if (files.empty()) {
        PLog("No trusted certificate in %s", path.c_str());
        return;
    }
    std::sort(files.begin(), files.end());
    _CommSSLClient& client = comm->clientThreadManager->sslClient();
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            throw PInternalError(formatString("Unable to read trusted certificate '%s'", file.c_str()).c_str());
        client.addTrustedCertificate(text.data(), text.size());
        PLog("Trusted certificate %s", file.filename().c_str());
    }
}

void AppModule::setupConnections()
{
    if (!comm->clientThreadManager)
        throw PAssert("", sourceName, 2303);
    ConnectionSetup setup;
    buildConnectionSetup(setup);
    CommRoutingTable& table = comm->routingTable;
    CommClientThreadManagerSSL& manager = *comm->clientThreadManager;
    // The rules first, the "local" rule after the options and certificates.
    for (size_t i = 0; i + 1 < setup.rules.size(); ++i)
        table.addRule(setup.rules[i]);
    for (const ConnectionSetup::Option& option : setup.tableOptions)
        table.setOption(option.first.c_str(), option.second.c_str());
    for (const ConnectionSetup::Option& option : setup.managerOptions)
        manager.setOption(option.first.c_str(), option.second.c_str());
    for (const auto& [location, priority] : setup.locationPriorities)
        table.setLocationPriority(location.c_str(), priority);
    addTrustedCertificates(setup.certificateFolder);
    manager.sslClient().requireServerName(setup.serverName.c_str());
    PLog("Expected server name %s", setup.serverName.c_str());
    table.addRule(setup.rules.back());
    table.start();
    routingTableStarted = true;
}

void AppModule::_createSimpleThreadManager()
{
    comm->clientThreadManager.reset();
    comm->clientThreadManager = std::make_unique<CommClientThreadManagerSSL>(comm->routingTable);
}

CommRoutingTable& AppModule::getRoutingTable()
{
    return comm->routingTable;
}

CommClientThreadManagerSSL* AppModule::getClientThreadManager()
{
    return comm->clientThreadManager.get();
}

_CommClientProcessor& AppModule::createConnectionPoolHolder(_CommInterface& transport)
{
    comm->processor.reset();
    comm->processor = std::make_unique<_CommClientProcessor>(transport);
    return *comm->processor;
}

_CommClientProcessor* AppModule::getConnectionPoolHolder()
{
    return comm->processor.get();
}

void AppModule::destroyConnectionPoolHolder()
{
    if (!comm->processor)
        return;
    if (comm->authServer.isRegistered())
        comm->processor->getConnectionPool().disconnect(comm->authServer);
    comm->processor.reset();
}

_CommClientConnectionPool& AppModule::getConnectionPool()
{
    if (!comm->processor)
        throw PAssert("", sourceName, __LINE__);
    return comm->processor->getConnectionPool();
}

std::vector<_CommClientConnectionPool*>& AppModule::getConnectionPools()
{
    return comm->connectionPools;
}

CommClientGuardFactory& AppModule::getUniformGuardFactory()
{
    return comm->uniformFactory;
}

AppModule::ClientPasswordGuardFactory& AppModule::getPasswordGuardFactory()
{
    return comm->passwordFactory;
}

AuthServerConnection& AppModule::getAuthServerConnection()
{
    return comm->authServer;
}

const CommMsgBody& AppModule::getInstanceParam() const
{
    return comm->instanceParam;
}

CommMsgBody& AppModule::instanceParamBody()
{
    return comm->instanceParam;
}

AppModule::CommObjects* AppModule::newCommObjects(AppModule& module)
{
    return new CommObjects(module);
}

void AppModule::CommObjectsDeleter::operator()(CommObjects* objects) const
{
    delete objects;
}

AppModule::ClientPasswordGuardFactory::ClientPasswordGuardFactory(CommClientAuthCallback& callback)
    : CommClientPlainTextPasswordSidGuardFactory(&callback)
{
    setLinkEncrypted(true);
}

AppModule::CommObjects::CommObjects(AppModule& module)
    : callback(module), passwordFactory(callback), uniformFactory(passwordFactory)
{
    authServer.setAuthCallback(callback);
}

AppModule::CommObjects::~CommObjects()
{
    if (authServer.isRegistered() && processor)
        processor->getConnectionPool().disconnect(authServer);
    processor.reset();
    routingTable.shutdown();
    if (!routingTable.waitUntilTerminated(5))
        PLog("AppModule: the messaging threads did not end in time");
}
