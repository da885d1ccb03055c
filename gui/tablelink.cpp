#include "gui/tablelink.h"

#include <cstdint>
#include <cstring>

#include "plib/pblock.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslcipher.h"

namespace
{
enum
{
    passwordIndex,
    saltIndex,
    indexCount
};

bool isKeyString(const char* value)
{
    if (strlen(value) != TableLinkSettings::keyStringLength)
        return false;
    for (const char* p = value; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && !(*p >= 'a' && *p <= 'z') && !(*p >= 'A' && *p <= 'Z'))
            return false;
    return true;
}

constexpr const char* encodedPrefix = "tablen.1.";
}

const TableLinkSettings::Setting TableLinkSettings::settings[] = {
    {"tablelinkpassword", "Kq7vT2mWx", isKeyString},
    {"tablelinksalt", "r4Hn8ZpLc", isKeyString},
};
const size_t TableLinkSettings::settingCount = sizeof(TableLinkSettings::settings) / sizeof(TableLinkSettings::settings[0]);
static_assert(sizeof(TableLinkSettings::settings) / sizeof(TableLinkSettings::settings[0]) == indexCount);

namespace
{
constinit PSettingsTable table(TableLinkSettings::settings);
}

bool TableLinkSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* TableLinkSettings::get(const char* name)
{
    return table.get(name);
}

void TableLinkSettings::reset()
{
    table.reset();
}

PString encodeTableLinkName(std::string_view name)
{
    uint8_t check = 0;
    for (char c : name)
        check = static_cast<uint8_t>(check + static_cast<uint8_t>(c));
    PBlock code;
    CommSSLRC4Encrypt cipher(table.value(passwordIndex), reinterpret_cast<const uint8_t*>(table.value(saltIndex)));
    cipher.encrypt(reinterpret_cast<const uint8_t*>(name.data()), name.size(), code);
    *code._realloc(1) = check;
    PString link(encodedPrefix);
    CommSSLBase64::encode(link, code.ptr(), code.size());
    return link;
}
