#include "tools/serverkit/serversettings.h"

#include <sys/stat.h>

#include <cerrno>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commguard.h"

namespace
{
struct Field
{
    const char* key;
    std::string ServerSettings::*member;
    bool required;
};

const Field fields[] = {
    {"user", &ServerSettings::user, true},
    {"password", &ServerSettings::password, true},
    {"certificate", &ServerSettings::certificateFile, false},
    {"key", &ServerSettings::keyFile, false},
};

// An INI line ends at a line break and loses its trailing blanks.
bool fitsOneLine(const std::string& value)
{
    return value.find_first_of("\r\n") == std::string::npos &&
           (value.empty() || (value.back() != ' ' && value.back() != '\t'));
}

// The values include the password.
void wipeValues(PIniFile& ini)
{
    for (_PIniSections::Section& section : ini.sections)
        for (PNameValue& item : section.items)
            commGuardWipe(item.value);
}
} // namespace

void ServerSettings::save(const char* path) const
{
    for (const Field& field : fields)
        if (!fitsOneLine(this->*field.member))
            throw PError((std::string("Server settings: the ") + field.key + " does not fit an INI line").c_str());
    // The rewrite keeps the mode of the file it replaces: close an old one first.
    if (chmod(path, S_IRUSR | S_IWUSR) != 0 && errno != ENOENT)
        throw PSystemError("Unable to protect server settings", errno);
    PIniFile ini;
    _PIniSections::Section* section = ini.getOrCreateSection(sectionName);
    for (const Field& field : fields)
        section->setValue(field.key, (this->*field.member).c_str());
    ini.save(path);
    wipeValues(ini);
}

ServerSettings ServerSettings::load(const char* path)
{
    PIniFile ini;
    ini.load(path);
    const _PIniSections::Section* section = ini.getSection(sectionName);
    if (!section)
        throw PError("Server settings: no [server] section");
    ServerSettings settings;
    for (const Field& field : fields) {
        const char* value = section->getValue(field.key);
        if (field.required && (!value || !*value))
            throw PError((std::string("Server settings: missing ") + field.key).c_str());
        settings.*field.member = value ? value : "";
    }
    wipeValues(ini);
    return settings;
}

void ServerSettings::wipe()
{
    OPENSSL_cleanse(password.data(), password.size());
    password.clear();
}
