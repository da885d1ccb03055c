#ifndef rovazuz2a_tests_commtmsimpletestlink_h_included
#define rovazuz2a_tests_commtmsimpletestlink_h_included

#include <string>

#include "rovazuz2a/_commtmsimple.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/commtmroutedtestlink.h"
#include "rovazuz2a/tests/stream0testserver.h"

// A simple manager that reports its threads' ends (slaves included) to a watch and trusts the
// test root certificate.
class WatchedSimpleManager : public CommSimpleThreadManagerSSL, public ReleaseWatch
{
public:
    explicit WatchedSimpleManager(CommRoutingTable& table) : CommSimpleThreadManagerSSL(table)
    {
        const std::string root = ClientTestCertificates::get().pem("ca");
        addTrustedCertificate(root.c_str(), root.size());
    }
    void threadEnded(int threadNumber) override
    {
        CommSimpleThreadManagerSSL::threadEnded(threadNumber);
        noteReleased(threadNumber);
    }
};

// The configuration of a TLS test server with the test certificate for 127.0.0.1.
inline Stream0TestServer::Config simpleTestServerConfig()
{
    const ClientTestCertificates& certs = ClientTestCertificates::get();
    Stream0TestServer::Config config;
    config.certificateFile = certs.path("server-ca.pem");
    config.keyFile = certs.path("server.key");
    return config;
}

// The routed test link over a simple manager's TLS link; the test starts the server(s) and sets the port.
class SimpleRoutedLink : public RoutedTestLink
{
public:
    ~SimpleRoutedLink()
    {
        manager.shutdown();
        EXPECT_TRUE(manager.waitReleased(threadsToEnd));
    }

    // The address is "wyxssl0://127.0.0.1:<port>".
    void setPort(int port) { address = "wyxssl0://127.0.0.1:" + std::to_string(port); }

    WatchedSimpleManager manager{clientTable};
    // Connection threads that end by the time the manager has shut down.
    size_t threadsToEnd = 1;
};

#endif
