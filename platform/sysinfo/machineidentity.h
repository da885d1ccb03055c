#ifndef platform_sysinfo_machineidentity_h_included
#define platform_sysinfo_machineidentity_h_included

#include <string>
#include <string_view>
#include <vector>

// The machine's identity as the client reports it. The raw machine id is a system secret shared by
// every program on the machine, so it only ever leaves this layer through an application-specific hash.
namespace sysinfo
{
// What the hash is keyed with: one fixed text, the same for every build that must recognise a machine.
constexpr std::string_view appIdText = "Kestrune.sysinfo.hardware-serial";

// Where the identity is read from; tests point these at their own files.
struct IdentitySources
{
    std::vector<std::string> machineIdFiles = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    std::string volumePath = "/";
};

// The machine id (32 lowercase hexadecimal digits) of the first file that holds a valid one; "" when none does.
std::string machineId(const std::vector<std::string>& files);
// The file-system id of the volume that holds path, as 16 uppercase hexadecimal digits; "" when there is none.
std::string volumeSerial(const std::string& path);
// An application-specific form of id: 32 uppercase hexadecimal digits; "" for an empty id.
std::string appSpecificId(std::string_view id);
// The machine's serial text: the application-specific form of the machine id, or of the volume
// serial when the machine has no machine id; "" when neither can be read.
std::string hardwareSerial(const IdentitySources& sources = {});
}

#endif
