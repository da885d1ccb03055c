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

PString values[indexCount];
bool valuesSet[indexCount];

bool isKeyString(const char* value)
{
    if (strlen(value) != TableLinkSettings::keyStringLength)
        return false;
    for (const char* p = value; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && !(*p >= 'a' && *p <= 'z') && !(*p >= 'A' && *p <= 'Z'))
            return false;
    return true;
}

int indexOf(const char* name)
{
    for (size_t i = 0; i < TableLinkSettings::settingCount; ++i)
        if (PString::compareIgnoreCase(name, TableLinkSettings::settings[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

const char* valueAt(int i)
{
    return valuesSet[i] ? values[i].c_str() : TableLinkSettings::settings[i].defaultValue;
}

constexpr const char* encodedPrefix = "tablen.1.";
}

const TableLinkSettings::Setting TableLinkSettings::settings[] = {
    {"tablelinkpassword", "Kq7vT2mWx"},
    {"tablelinksalt", "r4Hn8ZpLc"},
};
const size_t TableLinkSettings::settingCount = sizeof(TableLinkSettings::settings) / sizeof(TableLinkSettings::settings[0]);
static_assert(sizeof(TableLinkSettings::settings) / sizeof(TableLinkSettings::settings[0]) == indexCount);

bool TableLinkSettings::set(const char* name, const char* value)
{
    const int i = indexOf(name);
    if (i < 0 || !value || !isKeyString(value))
        return false;
    values[i].assign(value);
    valuesSet[i] = true;
    return true;
}

const char* TableLinkSettings::get(const char* name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : valueAt(i);
}

void TableLinkSettings::reset()
{
    for (int i = 0; i < indexCount; ++i) {
        values[i].clear();
        valuesSet[i] = false;
    }
}

PString encodeTableLinkName(std::string_view name)
{
    uint8_t check = 0;
    for (char c : name)
        check = static_cast<uint8_t>(check + static_cast<uint8_t>(c));
    PBlock code;
    CommSSLRC4Encrypt cipher(valueAt(passwordIndex), reinterpret_cast<const uint8_t*>(valueAt(saltIndex)));
    cipher.encrypt(reinterpret_cast<const uint8_t*>(name.data()), name.size(), code);
    *code._realloc(1) = check;
    PString link(encodedPrefix);
    CommSSLBase64::encode(link, code.ptr(), code.size());
    return link;
}
