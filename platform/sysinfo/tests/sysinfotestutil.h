#ifndef platform_sysinfo_tests_sysinfotestutil_h_included
#define platform_sysinfo_tests_sysinfotestutil_h_included

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A private folder for one test's files, removed with everything in it at the end.
class SysInfoTempDir
{
public:
    SysInfoTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sysinfotest.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        dir = pattern;
    }
    ~SysInfoTempDir() { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name = "") const { return name.empty() ? dir.string() : (dir / name).string(); }

private:
    std::filesystem::path dir;
};

// Sets (or with nullopt unsets) an environment variable for the object's lifetime.
class ScopedEnv
{
public:
    ScopedEnv(const char* name_, const std::optional<std::string>& value) : name(name_)
    {
        if (const char* old = getenv(name))
            previous = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Whether text is empty or exactly n digits of the given alphabet ("0123456789abcdef" or upper case).
inline bool emptyOrDigits(const std::string& text, size_t n, const char* digits)
{
    return text.empty() || (text.size() == n && text.find_first_not_of(digits) == std::string::npos);
}

// The addresses of this machine's device-backed Ethernet interfaces with a non-zero address, as
// 12 lowercase digits, in the kernel's numbering order; read through getifaddrs.
inline std::vector<std::string> deviceMacAddresses()
{
    std::map<int, std::string> byIndex;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        const bool zero = std::all_of(link->sll_addr, link->sll_addr + 6, [](unsigned char b) { return b == 0; });
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6 || zero ||
            !std::filesystem::exists(std::filesystem::path("/sys/class/net") / i->ifa_name / "device"))
            continue;
        char text[13];
        for (int b = 0; b < 6; ++b)
            snprintf(text + 2 * b, 3, "%02x", link->sll_addr[b]);
        byIndex[link->sll_ifindex] = text;
    }
    freeifaddrs(list);
    std::vector<std::string> addresses;
    for (const auto& [index, text] : byIndex)
        addresses.push_back(text);
    return addresses;
}

#endif
