#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "gui/connectionsetup.h"
#include "gui/shortalphabet.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commtmclient.h"

namespace
{
std::string encodeFibre(const std::string& text)
{
    PString out;
    EXPECT_TRUE(encodeToShortAlphabet(out, text.data(), text.data() + text.size()));
    return out.c_str();
}

// "<pattern>: <address> <weight> <location>, ..." one line per rule.
std::string describeRules(const ConnectionSetup& setup)
{
    std::string out;
    for (const CommRule& rule : setup.rules) {
        out += std::string(rule.name.c_str()) + ":";
        for (const CommRuleTarget& target : rule.targets)
            out += " " + std::string(target.text.c_str()) + " " + std::to_string(target.weight) +
                   (target.location.isEmpty() ? "" : " " + std::string(target.location.c_str())) + ",";
        out += "\n";
    }
    return out;
}

std::string describeOptions(const std::vector<ConnectionSetup::Option>& options)
{
    std::string out;
    for (const auto& [name, value] : options)
        out += std::string(name.c_str()) + "=" + value.c_str() + " ";
    return out;
}

class AppModuleConnectionsTest : public AppModuleTest
{
protected:
    ConnectionSetup build(const std::string& appIni, const std::string& userIni)
    {
        module->appIniTable().loadFromBuffer(appIni.data(), appIni.size());
        start(userIni.c_str());
        ConnectionSetup setup;
        module->buildConnectionSetup(setup);
        return setup;
    }
};

struct RuleCase
{
    const char* name;
    std::string appIni;
    std::string userIni;
    std::string rules;
};

const std::string local = "local:\n";

const RuleCase ruleCases[] = {
    {"MissingRmReadsConnectR", "[ConnectR]\nhost0=r\nport0=1\n[ConnectP]\nhost0=p\nport0=2\n", "",
     "ip:*:*: wyxssl0://r:1 1,\n" + local},
    {"RmZeroReadsConnectP", "[ConnectR]\nhost0=r\nport0=1\n[ConnectP]\nhost0=p\nport0=2\n", "[User]\nRM=0\n",
     "ip:*:*: wyxssl0://p:2 1,\n" + local},
    {"NoHost0GivesThePlaceholders", "[ConnectR]\nweight0=1\n", "", "ip:*:*: wyxssl0://$0:$1 1,\n" + local},
    {"AnEmptyHost1EndsTheList", "[ConnectR]\nhost0=a\nhost1=\nhost2=c\n", "", "ip:*:*: wyxssl0://a:$1 1,\n" + local},
    {"TwoSpacesSeparateTwoHosts", "[ConnectR]\nhost0=a  b\nweight0=7\nloc0=eu\nport0=5\n", "",
     "ip:*:*: wyxssl0://a:5 7 eu, wyxssl0://b:5 7 eu,\n" + local},
    {"TheFirstOfTwoEqualAddressesWins", "[ConnectR]\nhost0=a\nweight0=3\nloc0=x\nhost1=a b\nweight1=9\nloc1=y\n", "",
     "ip:*:*: wyxssl0://a:$1 3 x, wyxssl0://b:$1 9 y,\n" + local},
    {"UserHostWithUserPortInLowerCaseMode", "[ConnectR]\nhost0=a\n[Connect]\nDocsPort=80\n",
     "[Connect]\nConnect=user\nUserHost=h.example\nUserPort=9000\n", "ip:*:*: wyxssl0://h.example:9000 0,\n" + local},
    {"UserHostWithoutUserPort", "[ConnectR]\nhost0=a\n", "[Connect]\nConnect=USER\nUserHost=h\n",
     "ip:*:*: wyxssl0://h:$1 0,\n" + local},
    {"UserHostWithoutUserModeIsIgnored", "[ConnectR]\nhost0=a\nport0=1\n", "[Connect]\nConnect=auto\nUserHost=h\n",
     "ip:*:*: wyxssl0://a:1 1,\n" + local},
    {"UserPortReplacesEveryPortAndSuppressesTheDocuments",
     "[ConnectR]\nhost0=a b\nport0=1\nhost1=c\nport1=2\n[Connect]\nDocsPort=80\n", "[Connect]\nUserPort=x10\n",
     "ip:*:*: wyxssl0://a:16 1, wyxssl0://b:16 1, wyxssl0://c:16 1,\n" + local},
    {"DocumentsRuleOnTheDocumentsPort", "[ConnectR]\nhost0=a  b\nweight0=2\nloc0=eu\nport0=1\n[Connect]\nDocsPort=8080\n",
     "", "ip:*:*\\*\\docs: wyxssl0://a:8080 2 eu, wyxssl0://b:8080 2 eu,\nip:*:*: wyxssl0://a:1 2 eu, "
         "wyxssl0://b:1 2 eu,\n" + local},
    {"FibreListsComeFirstWithTheirWeights", "[ConnectR]\nhost0=a\nport0=1\n",
     "[Fibre]\nFibre=" + encodeFibre("@5;f1.example:443;;f2.example:444") + "\nfibre=" + encodeFibre("g:1") +
         "\nFibre=" + encodeFibre("@0;bad:1") + "\nFibre=" + encodeFibre("@7bad:1") + "\nFibre=#\n",
     "ip:*:*: wyxssl0://f1.example:443 5, wyxssl0://f2.example:444 5, wyxssl0://g:1 1, wyxssl0://a:1 1,\n" + local},
    {"FibreReplacesTheUserMode", "[ConnectR]\nhost0=a\nport0=1\n",
     "[Connect]\nConnect=User\nUserHost=h\n[Fibre]\nFibre=" + encodeFibre("f:2") + "\n",
     "ip:*:*: wyxssl0://f:2 1, wyxssl0://a:1 1,\n" + local},
};

class ConnectionRules : public AppModuleConnectionsTest, public testing::WithParamInterface<RuleCase>
{
};
}

TEST_P(ConnectionRules, RulesFollowTheServerLists)
{
    const RuleCase& row = GetParam();
    const ConnectionSetup setup = build(row.appIni, row.userIni);
    EXPECT_EQ(describeRules(setup), row.rules);
    // The routing table is given exactly these rules.
    module->_createSimpleThreadManager();
    module->setupConnections();
    EXPECT_EQ(log.count("Rule is added: "), setup.rules.size());
    for (const CommRule& rule : setup.rules) {
        EXPECT_TRUE(log.has("Rule is added: " + std::string(rule.name.c_str()) + ":")) << rule.name.c_str();
        for (const CommRuleTarget& target : rule.targets)
            EXPECT_TRUE(log.has("   >" + std::string(target.text.c_str()))) << target.text.c_str();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionRules, testing::ValuesIn(ruleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST_F(AppModuleConnectionsTest, OptionsTakeTheirDefaults)
{
    const ConnectionSetup setup = build("[ConnectR]\nhost0=a\n", "");
    EXPECT_EQ(describeOptions(setup.tableOptions),
              "failurestimeout=120 sendnewsubscription=1 locationattempts=3 locationfailureexpired=600 ");
    EXPECT_EQ(describeOptions(setup.managerOptions),
              "tcpconnect=3 sslconnect=15 threadpriority=+2 tcpnodelay=1 framesize=64000 ");
    EXPECT_TRUE(setup.locationPriorities.empty());
    EXPECT_STREQ(setup.certificateFolder.c_str(), "certs/");
    EXPECT_STREQ(setup.serverName.c_str(), "static");
}

TEST_F(AppModuleConnectionsTest, OptionsComeFromUserIniThenTheApplicationIni)
{
    const ConnectionSetup setup =
        build("[ConnectR]\nhost0=a\nloc0=eu\nhost1=b\nloc1=us\nhost2=c\nloc2=asia\noption.locationpriority.eu=-1\n"
              "option.locationpriority.us=4\noption.locationpriority.asia=x2\noption.locationattempts=9\n"
              "[Connect]\nTimeout=30\noption.framesize=1000\noption.protocol=2\ntestcert=1\nsni=farm\n"
              "[Debug]\nPerformanceTrace=1\n",
              "[Connect]\nTimeout=\noption.framesize=2000\nTcpNoDelay=0\nHttpsProxy=proxy:8080\n"
              "option.compressbits=12\noption.locationfailureexpired=10\n");
    EXPECT_EQ(describeOptions(setup.tableOptions),
              "failurestimeout=30 sendnewsubscription=1 locationattempts=9 locationfailureexpired=10 performance=1 "
              "performancetimer=60000 ");
    EXPECT_EQ(describeOptions(setup.managerOptions),
              "tcpconnect=3 sslconnect=15 threadpriority=+2 tcpnodelay=0 httpsproxy=proxy:8080 protocol=2 "
              "framesize=2000 compressbits=12 gatherstatistic=1 ");
    // The set is ordered by name; -1 is handed on and ignored by the routing table.
    ASSERT_EQ(setup.locationPriorities.size(), 3u);
    EXPECT_STREQ(setup.locationPriorities[0].first.c_str(), "asia");
    EXPECT_EQ(setup.locationPriorities[0].second, 2);
    EXPECT_STREQ(setup.locationPriorities[1].first.c_str(), "eu");
    EXPECT_EQ(setup.locationPriorities[1].second, -1);
    EXPECT_EQ(setup.locationPriorities[2].second, 4);
    EXPECT_STREQ(setup.certificateFolder.c_str(), "certs/test/");
    EXPECT_STREQ(setup.serverName.c_str(), "farm");
}

TEST_F(AppModuleConnectionsTest, SetupHandsTheRulesCertificatesAndNameToTheMessagingLibrary)
{
    const std::string certs = module->getResourcesPath().c_str() + std::string("certs");
    ASSERT_EQ(system(("mkdir -p '" + certs + "' && openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=static -days 2"
                      " -keyout '" + certs + "/ca.key' -out '" + certs + "/ca.pem' 2>/dev/null")
                         .c_str()),
              0);
    const std::string appIni = "[ConnectR]\nhost0=127.0.0.1\nport0=4443\nloc0=eu\noption.locationpriority.eu=-1\n";
    module->appIniTable().loadFromBuffer(appIni.data(), appIni.size());
    start(("[Fibre]\nFibre=" + encodeFibre("@3;f.example:1") + "\n").c_str());
    EXPECT_THROW(module->setupConnections(), PAssert);
    module->_createSimpleThreadManager();
    module->setupConnections();
    EXPECT_TRUE(module->isRoutingTableStarted());
    EXPECT_TRUE(log.has("Rule is added: ip:*:*:"));
    EXPECT_TRUE(log.has("   >wyxssl0://f.example:1"));
    EXPECT_TRUE(log.has("   >wyxssl0://127.0.0.1:4443"));
    EXPECT_TRUE(log.has("Rule is added: local:"));
    EXPECT_TRUE(log.has("Trusted certificate ca.pem"));
    EXPECT_TRUE(log.has("Expected server name static"));
    EXPECT_EQ(log.count("Unknown option"), 0u);
    const CommClientThreadOptions options = module->getClientThreadManager()->threadOptions();
    EXPECT_EQ(options.tcpConnect, 3);
    EXPECT_EQ(options.sslConnect, 15);
    EXPECT_TRUE(options.tcpNoDelay);
    EXPECT_EQ(options.frameSize, 64000);
}

TEST_F(AppModuleConnectionsTest, AMissingCertificateFolderIsLogged)
{
    module->appIniTable().loadFromBuffer("[Connect]\ntestcert=1\n", 20);
    start();
    module->_createSimpleThreadManager();
    module->setupConnections();
    EXPECT_EQ(log.count("No trusted certificate in "), 1u);
    EXPECT_EQ(log.count("certs/test"), 1u);
}
