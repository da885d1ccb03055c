#include "platform/sysinfo/machineidentity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sys/statvfs.h>

#include "platform/sysinfo/sha256.h"

namespace
{
constexpr size_t machineIdLength = 32;

bool isMachineId(const std::string& text)
{
    return text.size() == machineIdLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
           text.find_first_not_of('0') != std::string::npos;
}
}

std::string sysinfo::machineId(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        // The first line only, and never more than the form allows plus its line end.
        std::string line(machineIdLength + 1, '\0');
        in.read(line.data(), static_cast<std::streamsize>(line.size()));
        line.resize(static_cast<size_t>(in.gcount()));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (isMachineId(line))
            return line;
    }
    return "";
}

std::string sysinfo::volumeSerial(const std::string& path)
{
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0 || st.f_fsid == 0)
        return "";
    char text[17];
    snprintf(text, sizeof text, "%016" PRIX64, static_cast<uint64_t>(st.f_fsid));
    return text;
}

std::string sysinfo::appSpecificId(std::string_view id)
{
    if (id.empty())
        return "";
    Sha256Digest mac = Sha256::hmac(id, appIdText);
    std::string text;
    char hex[3];
    for (size_t i = 0; i < 16; ++i) {
        snprintf(hex, sizeof hex, "%02X", mac[i]);
        text += hex;
    }
    return text;
}

std::string sysinfo::hardwareSerial(const IdentitySources& sources)
{
    std::string id = machineId(sources.machineIdFiles);
    if (id.empty())
        id = volumeSerial(sources.volumePath);
    return appSpecificId(id);
}
