#ifndef platform_sysinfo_platformuuid_h_included
#define platform_sysinfo_platformuuid_h_included

#include <optional>
#include <string>

namespace sysinfo
{
// The machine identifier the client reports: the hashed machine identity (hardwareSerial), never
// the raw machine id. Worked out on the first call (any thread; later callers wait for it) and the
// same for the rest of the process; none when the machine has no identity.
std::optional<std::string> readPlatformUuid();
}

#endif
