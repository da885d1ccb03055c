#include "commextlib/commexthelpers.h"

#include <iterator>
#include <string>

#include "platform/core/bundle.h"

namespace
{
// Indexed by kind - 1.
const char* const expressLobbyPrefixes[] = {
    "express-lobby-sitgo-",
    "express-lobby-sitko-",
    "express-lobby-zuv-sitgo-",
};
} // namespace

PString bundleResourceFilePath(const PString& name)
{
    const std::string folder = platform::mainBundleResourcePath();
    PString path(folder.c_str());
    path.append("/");
    path.appendN(name.c_str(), static_cast<ptrdiff_t>(name.length()));
    return path;
}

const char* expressLobbyElementPrefix(int32_t kind)
{
    if (kind < 1 || kind > static_cast<int32_t>(std::size(expressLobbyPrefixes)))
        return nullptr;
    return expressLobbyPrefixes[kind - 1];
}
