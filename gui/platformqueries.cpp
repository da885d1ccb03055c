#include "gui/platformqueries.h"

#include <openssl/rand.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>

#include "platform/sysinfo/displays.h"
#include "platform/sysinfo/platformuuid.h"
#include "plib/perror.h"

namespace
{
constexpr size_t maxListedDisplays = 4;
constexpr size_t maxCountedDisplays = 6;

struct SystemColor
{
    const char* name;
    uint32_t color;
};
// Sorted by name, for the binary search.
constexpr SystemColor systemColors[] = {
    {"APPWORKSPACE", 0x808080}, {"DARKSHADOW", 0x646F71},    {"FACE", 0xD8E9EC},   {"GRAYTEXT", 0x99A8AC},
    {"HIGHLIGHT", 0xFFFFFF},    {"HIGHLIGHTTEXT", 0xFFFFFF}, {"INFO", 0xE1FFFF},   {"LIGHT", 0xE2EFF1},
    {"SHADOW", 0x99A8AC},       {"TEXTHIGHLIGHT", 0xC56A31}, {"WINDOW", 0xFFFFFF}, {"WINDOWTEXT", 0x000000},
};
}

int32_t getPlatformKind()
{
    return 2;
}

int32_t getFeaturePlatformId()
{
    return 2;
}

int32_t getClientKind()
{
    return 1;
}

int32_t getInstanceCode()
{
    return 1;
}

const char* getWebClientName()
{
    return "web";
}

PString getMachineId()
{
    return PString(sysinfo::readPlatformUuid().value_or("").c_str());
}

PString getDisplayList()
{
    std::vector<sysinfo::DisplayMode> displays = sysinfo::activeDisplays();
    if (displays.size() > maxListedDisplays)
        displays.resize(maxListedDisplays);
    PString out;
    out.appendUint(static_cast<uint32_t>(displays.size()));
    for (size_t i = 0; i < displays.size(); ++i) {
        if (i > 0)
            out.append(",");
        out.appendInt(displays[i].width).append("x").appendInt(displays[i].height).append("@").appendInt(
            displays[i].depth);
    }
    return out;
}

int32_t getActiveDisplayCount()
{
    const size_t count = std::min(sysinfo::activeDisplays().size(), maxCountedDisplays);
    return count == 0 ? 1 : static_cast<int32_t>(count);
}

PString getOsDescription()
{
    utsname system{};
    uname(&system);
    PString out("Linux - ");
    out.append(system.release).append(" - ").append(system.machine);
    return out;
}

OsVersion getOsVersion()
{
    utsname system{};
    uname(&system);
    OsVersion version{"Linux", 0, 0, 0};
    sscanf(system.release, "%d.%d.%d", &version.major, &version.minor, &version.patch);
    return version;
}

PString generateUuid()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw PInternalError("generateUuid: RAND_bytes failed");
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // the RFC 4122 variant
    char text[37];
    snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
             bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
             bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return PString(text);
}

bool getSystemColor(const char* name, uint32_t& color)
{
    const auto* end = std::end(systemColors);
    const auto* found = std::lower_bound(std::begin(systemColors), end, name, [](const SystemColor& row, const char* key) {
        return PString::compareIgnoreCase(row.name, key) < 0;
    });
    if (found == end || PString::compareIgnoreCase(found->name, name) != 0)
        return false;
    color = found->color;
    return true;
}
