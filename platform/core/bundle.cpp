#include "platform/core/bundle.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform
{
std::string mainBundleResourcePath()
{
    if (const char* configured = getenv(resourcePathVariable); configured && *configured)
        return configured;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::string();
    return (program.parent_path().parent_path() / installedResourceFolder).string();
}
}
