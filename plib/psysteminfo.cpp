#include "plib/psysteminfo.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/sysinfo/machineidentity.h"
#include "platform/sysinfo/netinterfaces.h"
#include "platform/sysinfo/preferencestore.h"
#include "plib/perror.h"
#include "plib/ptime.h"

namespace
{
constexpr size_t idLength = 16;
constexpr size_t maxStoredLength = 255;
constexpr size_t sysvolLength = 12;

// A stored text is taken only as ASCII of at most 255 characters.
bool readStored(const std::optional<std::string>& value, PString& out)
{
    if (!value || value->size() > maxStoredLength)
        return false;
    for (unsigned char c : *value)
        if (c == 0 || c >= 0x80)
            return false;
    out = value->c_str();
    return true;
}

// One stored value split into its identifier and the check stored with it.
struct StoredId
{
    size_t length = 0;
    PString identifier;
    PString storedCheck;
    PString computedCheck;

    StoredId(PSystemInfo& info, const PString& value) : length(value.length())
    {
        if (length >= idLength) {
            identifier.assignN(value.c_str(), idLength);
            storedCheck = value.c_str() + idLength;
        }
        info.checkText(identifier.c_str(), computedCheck);
    }
    bool checked() const { return length >= idLength && storedCheck == computedCheck; }
    bool bare() const { return length == idLength; }
};
}

void PSystemInfo::makeIdNumbers(uint32_t& first, uint32_t& second)
{
    first = currentTimeSec();
    second = getSystemTicksMs();
}

void PSystemInfo::encodeText(const char* in, PString& out)
{
    out = in;
}

void PSystemInfo::checkText(const char* identifier, PString& out)
{
    PString encoded;
    encodeText(identifier, encoded);
    out.clear();
    if (encoded.isEmpty())
        return;
    uint32_t value = checkSeed;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(encoded.c_str());
    // Whole 4-byte groups, little-endian; a shorter tail does not count.
    for (size_t i = 0; i + 4 <= encoded.length(); i += 4)
        value ^= uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24;
    char text[9];
    snprintf(text, sizeof text, "%08X", value);
    out = text;
}

bool PSystemInfo::getSystemInfo(std::vector<PNameValue>& out)
{
    PString mac(sysinfo::primaryMacAddress().c_str());
    PString serial;
    getHardwareSerial(serial);

    PString fileValue;
    PString preferencesValue;
    bool legacy = false;
    bool read = readInstanceIds(currentDomain, fileValue, preferencesValue);
    if (!read)
        legacy = read = readInstanceIds(legacyDomain, fileValue, preferencesValue);

    PString identifier;
    PString check;
    bool taken = false;
    bool rewrite = true;
    if (read) {
        StoredId file(*this, fileValue);
        StoredId preferences(*this, preferencesValue);
        const StoredId* chosen = nullptr;
        if (preferences.checked()) {
            chosen = &preferences;
            rewrite = legacy || !(fileValue == preferencesValue);
        } else if (file.checked()) {
            chosen = &file;
        } else if (preferences.bare()) {
            chosen = &preferences;
        } else if (file.bare()) {
            chosen = &file;
        }
        if (chosen) {
            taken = true;
            identifier = chosen->identifier;
            check = chosen->computedCheck;
        }
    }

    bool created = !taken;
    if (created) {
        uint32_t first = 0;
        uint32_t second = 0;
        makeIdNumbers(first, second);
        char text[idLength + 1];
        snprintf(text, sizeof text, "%08X%08X", first, second);
        identifier = text;
        checkText(identifier.c_str(), check);
    }
    // An identifier that could be stored nowhere would change with every run: it is not reported.
    if (!rewrite || _store(identifier, check))
        out.emplace_back("INSTALL", identifier.c_str());

    PString sysvol;
    encodeText(serial.c_str(), sysvol);
    out.emplace_back("SYSVOL", PString(sysvol.c_str(), static_cast<int>(sysvolLength)).c_str());
    out.emplace_back("MAC", mac.c_str());
    return created;
}

bool PSystemInfo::collect(std::vector<PNameValue>& out)
{
    PSystemInfo info;
    return info.getSystemInfo(out);
}

void PSystemInfo::getHardwareSerial(PString& out)
{
    std::string serial = sysinfo::hardwareSerial();
    if (!serial.empty())
        out = PString(serial.c_str(), static_cast<int>(maxStoredLength));
}

bool PSystemInfo::readInstanceIds(const char* domain, PString& fileValue, PString& preferencesValue)
{
    fileValue.clear();
    preferencesValue.clear();
    bool file = readStored(sysinfo::readSharedPlistValue(instanceKey, domain), fileValue);
    bool preferences = readStored(sysinfo::readPreferenceValue(instanceKey, domain), preferencesValue);
    return file || preferences;
}

void PSystemInfo::setVersion(int version)
{
    PASSERT(version == 0);
}

void PSystemInfo::addPlatformInfo(std::vector<PNameValue>&)
{
}

bool PSystemInfo::_store(const PString& identifier, const PString& check)
{
    std::string value = std::string(identifier.c_str()) + check.c_str();
    bool file = sysinfo::writeSharedPlistValue(instanceKey, value, currentDomain);
    bool preferences = sysinfo::writePreferenceValue(instanceKey, value, currentDomain);
    return file || preferences;
}
