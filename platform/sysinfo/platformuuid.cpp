#include "platform/sysinfo/platformuuid.h"

#include <mutex>

#include "platform/sysinfo/machineidentity.h"

std::optional<std::string> sysinfo::readPlatformUuid()
{
    static std::once_flag once;
    static std::optional<std::string> uuid;
    std::call_once(once, [] {
        try {
            std::string serial = hardwareSerial();
            if (!serial.empty())
                uuid = serial;
        } catch (...) {
            uuid.reset(); // an unreadable identity is no identity
        }
    });
    return uuid;
}
