#ifndef platform_sysinfo_netinterfaces_h_included
#define platform_sysinfo_netinterfaces_h_included

#include <string>

namespace sysinfo
{
// The hardware address of the machine's primary network interface as 12 lowercase hexadecimal
// digits; "" when there is none. The primary interface is the built-in one: of the interfaces
// backed by a device (virtual links, bridges and tunnels have none) with an Ethernet-type
// 6-byte address that is not all zeros, the one the kernel numbered first. Routing plays no part,
// so the answer stays put when a VPN or another link takes over the traffic.
std::string primaryMacAddress(const std::string& netRoot = "/sys/class/net");
// The name of the interface the kernel's IPv4 routes send traffic for host through (a dotted IPv4
// address; any other text stands for the default route): the up route with the longest mask that
// covers it, the lowest metric among equals. "" when no route covers it.
std::string routeInterface(const std::string& host, const std::string& routeFile = "/proc/net/route");
// The hardware address of the named interface as 12 lowercase hexadecimal digits; "" when it has
// none (an all-zero address counts as none).
std::string interfaceMacAddress(const std::string& name, const std::string& netRoot = "/sys/class/net");
}

#endif
