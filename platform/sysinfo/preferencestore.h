#ifndef platform_sysinfo_preferencestore_h_included
#define platform_sysinfo_preferencestore_h_included

#include <optional>
#include <string>

// Where the client keeps small per-user values such as the installation identifier: key=value
// files in the application's folder of the user's configuration folder. Both stores of a domain
// are private to the user: the folder is 0700 and owned by the user, each file 0600; links are
// never followed below the configuration folder, and a file is rewritten whole through a
// temporary file renamed over it. Every failure gives "nothing read" or false.
namespace sysinfo
{
constexpr const char* appFolderName = "kestrune";

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; "" when there is no home.
std::string configFolder();

// The domain's property-list store (file "<domain>.shared").
std::optional<std::string> readSharedPlistValue(const std::string& key, const std::string& domain);
// Sets the key, or removes it when no value is given, keeping the file's other keys.
bool writeSharedPlistValue(const std::string& key, const std::optional<std::string>& value, const std::string& domain);

// The domain's application preferences (file "<domain>.prefs"); a write is on disk when it returns.
std::optional<std::string> readPreferenceValue(const std::string& key, const std::string& domain);
bool writePreferenceValue(const std::string& key, const std::optional<std::string>& value, const std::string& domain);
}

#endif
