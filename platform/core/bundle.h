#ifndef platform_core_bundle_h_included
#define platform_core_bundle_h_included

#include <string>

namespace platform
{
// The environment value that points the resource folder elsewhere: at the source tree's
// resources when running from the build tree, at a test's own folder in tests.
constexpr char resourcePathVariable[] = "KESTRUNE_RESOURCES";
// The installed resource folder, relative to the folder above the program's own folder
// (<prefix>/bin/kestrune finds <prefix>/share/kestrune).
constexpr char installedResourceFolder[] = "share/kestrune";

// The folder of the main bundle's resources, without a trailing slash: the value of
// KESTRUNE_RESOURCES when it is set and not empty, else the installed resource folder. Empty
// when the program's own path cannot be read.
std::string mainBundleResourcePath();
}

#endif
