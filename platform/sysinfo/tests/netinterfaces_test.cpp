#include "platform/sysinfo/netinterfaces.h"

#include <vector>

#include "platform/sysinfo/tests/sysinfotestutil.h"

namespace
{
struct Interface
{
    const char* name;
    bool device; // backed by hardware
    const char* type;
    const char* ifindex;
    const char* address;
};

struct MacRow
{
    const char* name;
    std::vector<Interface> interfaces;
    const char* expected;
};

const MacRow macRows[] = {
    {"NoInterfaces", {}, ""},
    {"OneWiredInterface", {{"eth0", true, "1", "2", "02:fc:00:00:00:01"}}, "02fc00000001"},
    {"UpperCaseDigitsLowered", {{"enp3s0", true, "1", "2", "A4:BB:6D:0F:1E:C2"}}, "a4bb6d0f1ec2"},
    {"LoopbackAndVirtualSkipped",
     {{"lo", false, "772", "1", "00:00:00:00:00:00"},
      {"docker0", false, "1", "3", "02:42:ac:11:00:01"},
      {"veth1", false, "1", "4", "de:ad:be:ef:00:01"}},
     ""},
    {"FirstNumberedWinsOverName",
     {{"wlan0", true, "1", "3", "10:20:30:40:50:60"}, {"eth1", true, "1", "2", "aa:bb:cc:dd:ee:ff"}},
     "aabbccddeeff"},
    {"NonEthernetTypeSkipped",
     {{"ib0", true, "32", "2", "80:00:00:48:fe:80"}, {"eth0", true, "1", "5", "00:11:22:33:44:55"}},
     "001122334455"},
    {"ZeroOrMalformedAddressSkipped",
     {{"eth0", true, "1", "2", "00:00:00:00:00:00"},
      {"eth1", true, "1", "3", "0:11:22:33:44:55"},
      {"eth2", true, "1", "4", "00-11-22-33-44-55"},
      {"eth3", true, "1", "5", "00:11:22:33:44:5g"},
      {"eth4", true, "1", "6", "12:34:56:78:9a:bc"}},
     "123456789abc"},
    {"MissingIndexSkipped", {{"eth0", true, "1", "", "12:34:56:78:9a:bc"}}, ""},
};

class PrimaryMacAddress : public testing::TestWithParam<MacRow>
{
};

TEST_P(PrimaryMacAddress, PicksTheBuiltInInterface)
{
    const MacRow& row = GetParam();
    SysInfoTempDir root;
    for (const Interface& i : row.interfaces) {
        std::filesystem::path dir = root.path(i.name);
        std::filesystem::create_directory(dir);
        if (i.device)
            std::filesystem::create_directory(dir / "device");
        writeWholeFile(dir / "type", std::string(i.type) + "\n");
        writeWholeFile(dir / "ifindex", std::string(i.ifindex) + "\n");
        writeWholeFile(dir / "address", std::string(i.address) + "\n");
    }
    EXPECT_EQ(sysinfo::primaryMacAddress(root.path()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PrimaryMacAddress, testing::ValuesIn(macRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimaryMacAddressOfThisMachine, TheFirstDeviceBackedInterfaceAsTheSystemListsIt)
{
    const std::vector<std::string> macs = deviceMacAddresses();
    EXPECT_EQ(sysinfo::primaryMacAddress(), macs.empty() ? "" : macs.front());
    EXPECT_EQ(sysinfo::primaryMacAddress("/nonexistent/net"), "");
}
}

namespace
{
const char* const routeTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
    "tun0\t0001000A\t00000000\t0001\t0\t0\t50\t00FFFFFF\t0\t0\t0\n"
    "down0\t0002000A\t00000000\t0000\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "broken line\n";

struct RouteRow
{
    const char* name;
    const char* host;
    const char* expected;
};

const RouteRow routeRows[] = {
    {"LongestMaskWins", "10.0.1.7", "tun0"},
    {"LocalNetwork", "192.168.0.20", "eth0"},
    {"DefaultRouteWithLowestMetric", "8.8.8.8", "eth0"},
    {"NotAnAddressTakesTheDefaultRoute", "static.example", "eth0"},
    {"RouteThatIsDownIsSkipped", "10.0.2.1", "eth0"},
};

class RouteInterface : public testing::TestWithParam<RouteRow>
{
};

TEST_P(RouteInterface, FollowsTheKernelsRoutes)
{
    SysInfoTempDir root;
    std::ofstream(root.path("route")) << routeTable;
    EXPECT_EQ(sysinfo::routeInterface(GetParam().host, root.path("route")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteInterface, testing::ValuesIn(routeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RouteInterfaceTable, NoCoveringRouteOrNoFileGivesNoInterface)
{
    SysInfoTempDir root;
    std::ofstream(root.path("route")) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                         "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n";
    EXPECT_EQ(sysinfo::routeInterface("127.0.0.1", root.path("route")), "");
    EXPECT_EQ(sysinfo::routeInterface("127.0.0.1", root.path("missing")), "");
}

TEST(InterfaceMacAddress, ReadsTheNamedInterfaceOnly)
{
    SysInfoTempDir root;
    for (const auto& [name, address] : {std::pair{"eth0", "A4:BB:6D:0F:1E:C2"}, {"lo", "00:00:00:00:00:00"}}) {
        std::filesystem::create_directory(root.path(name));
        std::ofstream(root.path(name) + "/address") << address << "\n";
    }
    EXPECT_EQ(sysinfo::interfaceMacAddress("eth0", root.path()), "a4bb6d0f1ec2");
    EXPECT_EQ(sysinfo::interfaceMacAddress("lo", root.path()), "");
    EXPECT_EQ(sysinfo::interfaceMacAddress("", root.path()), "");
    EXPECT_EQ(sysinfo::interfaceMacAddress("../eth0", root.path() + "/lo"), "");
    EXPECT_EQ(sysinfo::interfaceMacAddress("wlan9", root.path()), "");
}
}
