#ifndef guiMac_installsettings_h_included
#define guiMac_installsettings_h_included

#include <span>

// The install's settings file "settings.ini" (in the resources folder), read before the module's
// Init: one section per settings class, named after the class, each entry one of its settings.
struct InstallSettingsClass
{
    const char* section;
    // The class's set: false for an unknown name or a value it does not take.
    bool (*set)(const char* name, const char* value);
};

// Every settings class the install may set, by section name.
std::span<const InstallSettingsClass> installSettingsClasses();

// Reads the file and sets each entry; a missing file sets nothing. The INI reader's PError for a
// bad line; PInternalError "settings.ini: unknown setting [<section>] <name>" for a section or
// entry no class takes (the entries before it are set).
void readInstallSettings(const char* path);

#endif
