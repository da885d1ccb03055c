#include "gui/logmailsettings.h"

#include <cstdlib>
#include <cstring>

namespace
{
enum
{
    mailboxIndex,
    mailDomainIndex,
    replyTimeoutIndex,
    indexCount
};

// A name that stays one word of a mail address and of a protocol line.
bool isMailName(const char* value)
{
    static const char allowed[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_";
    return *value && strspn(value, allowed) == strlen(value);
}

bool isTimeout(const char* value)
{
    return PSettingRow::isPositiveNumber(value) && strtoull(value, nullptr, 10) <= INT32_MAX;
}
}

const LogMailSettings::Setting LogMailSettings::settings[] = {
    {"mailbox", "logs", isMailName},
    {"maildomain", "kestrune.local", isMailName},
    {"replytimeoutms", "60000", isTimeout},
};
const size_t LogMailSettings::settingCount = sizeof(LogMailSettings::settings) / sizeof(LogMailSettings::settings[0]);
static_assert(sizeof(LogMailSettings::settings) / sizeof(LogMailSettings::settings[0]) == indexCount);

namespace
{
constinit PSettingsTable table(LogMailSettings::settings);
}

bool LogMailSettings::set(const char* name, const char* value)
{
    return table.set(name, value);
}

const char* LogMailSettings::get(const char* name)
{
    return table.get(name);
}

void LogMailSettings::reset()
{
    table.reset();
}

const char* LogMailSettings::mailbox()
{
    return table.value(mailboxIndex);
}

const char* LogMailSettings::mailDomain()
{
    return table.value(mailDomainIndex);
}

int32_t LogMailSettings::replyTimeoutMs()
{
    return static_cast<int32_t>(strtol(table.value(replyTimeoutIndex), nullptr, 10));
}
