#ifndef rovazuz2a_tests_commtmclientroutedlink_h_included
#define rovazuz2a_tests_commtmclientroutedlink_h_included

#include <memory>
#include <string>

#include "rovazuz2a/commsslclient.h"
#include "rovazuz2a/tests/commtmclienttestutil.h"
#include "rovazuz2a/tests/commtmroutedtestlink.h"
#include "rovazuz2a/tests/stream0testserver.h"

// The routed test link over a client manager: wyxtcp0:// to the test server, or wyxssl0:// with tls.
class ClientRoutedLink : public RoutedTestLink
{
public:
    // tls: a wyxssl0:// link to a TLS server whose certificate the client trusts.
    explicit ClientRoutedLink(bool tls_, Stream0TestServer::Config config = {}) : tls(tls_)
    {
        if (tls) {
            const ClientTestCertificates& certs = ClientTestCertificates::get();
            config.certificateFile = certs.path("server-ca.pem");
            config.keyFile = certs.path("server.key");
            auto ssl = std::make_unique<WatchedManager<CommClientThreadManagerSSL>>(clientTable);
            const std::string root = certs.pem("ca");
            ssl->sslClient().addTrustedCertificate(root.c_str(), root.size());
            watch = ssl.get();
            manager = std::move(ssl);
        }
        else {
            auto plain = std::make_unique<WatchedManager<CommClientThreadManager>>(clientTable);
            watch = plain.get();
            manager = std::move(plain);
        }
        server = std::make_unique<Stream0TestServer>(serverTable, config);
        address = std::string(tls ? "wyxssl0://" : "wyxtcp0://") + "127.0.0.1:" + std::to_string(server->port());
    }
    ~ClientRoutedLink()
    {
        manager->shutdown();
        EXPECT_TRUE(watch->waitAllReleased());
    }

    bool tls;
    std::unique_ptr<Stream0TestServer> server;
    std::unique_ptr<CommClientThreadManagerBase> manager;
    ReleaseWatch* watch = nullptr;
};

#endif
