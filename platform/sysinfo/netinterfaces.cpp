#include "platform/sysinfo/netinterfaces.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <arpa/inet.h>

namespace
{
constexpr int arphrdEther = 1; // the kernel's link type of Ethernet and Wi-Fi interfaces

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::optional<long> number(const std::filesystem::path& file)
{
    std::string text = firstLine(file);
    char* end = nullptr;
    long n = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end)
        return std::nullopt;
    return n;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "aa:bb:cc:dd:ee:ff" as 12 lowercase digits; nothing for another form or an all-zero address.
std::optional<std::string> macText(const std::string& address)
{
    if (address.size() != 17)
        return std::nullopt;
    std::string text;
    bool zero = true;
    for (size_t i = 0; i < 17; i += 3) {
        int high = hexDigit(address[i]);
        int low = hexDigit(address[i + 1]);
        if (high < 0 || low < 0 || (i + 2 < 17 && address[i + 2] != ':'))
            return std::nullopt;
        zero = zero && high == 0 && low == 0;
        text += "0123456789abcdef"[high];
        text += "0123456789abcdef"[low];
    }
    if (zero)
        return std::nullopt;
    return text;
}
}

std::string sysinfo::primaryMacAddress(const std::string& netRoot)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(netRoot, ec);
    if (ec)
        return "";
    std::string best;
    long bestIndex = LONG_MAX;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& dir = it->path();
        if (!std::filesystem::exists(dir / "device", ec) || number(dir / "type") != arphrdEther)
            continue;
        std::optional<long> index = number(dir / "ifindex");
        std::optional<std::string> mac = macText(firstLine(dir / "address"));
        if (index && mac && *index < bestIndex) {
            bestIndex = *index;
            best = *mac;
        }
    }
    return best;
}

std::string sysinfo::routeInterface(const std::string& host, const std::string& routeFile)
{
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        address.s_addr = 0;
    constexpr unsigned long routeUp = 1; // RTF_UP
    std::ifstream in(routeFile);
    std::string line;
    std::getline(in, line); // the heading
    std::string best;
    uint32_t bestMask = 0;
    long bestMetric = LONG_MAX;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        char* end = nullptr;
        // The kernel writes addresses and masks as the hexadecimal of their network-order words.
        const uint32_t dest = static_cast<uint32_t>(strtoul(destination.c_str(), &end, 16));
        const uint32_t netMask = static_cast<uint32_t>(strtoul(mask.c_str(), &end, 16));
        const unsigned long flagBits = strtoul(flags.c_str(), &end, 16);
        const long metricValue = strtol(metric.c_str(), &end, 10);
        if (!(flagBits & routeUp) || (address.s_addr & netMask) != (dest & netMask))
            continue;
        const uint32_t maskLength = ntohl(netMask);
        if (!found || maskLength > bestMask || (maskLength == bestMask && metricValue < bestMetric)) {
            found = true;
            best = name;
            bestMask = maskLength;
            bestMetric = metricValue;
        }
    }
    return best;
}

std::string sysinfo::interfaceMacAddress(const std::string& name, const std::string& netRoot)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return "";
    return macText(firstLine(std::filesystem::path(netRoot) / name / "address")).value_or("");
}
