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
}

#endif
