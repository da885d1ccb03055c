#ifndef gui_logmailsettings_h_included
#define gui_logmailsettings_h_included

#include <cstddef>
#include <cstdint>

#include "plib/psettingstable.h"

// The brand's mail names and the log mail's reply wait, in one place. Set them at start-up
// (settings.ini), before the first log mail; not locked.
class LogMailSettings
{
public:
    using Setting = PSettingRow;
    // "mailbox": the local part of the support mailbox the log files go to (before "@" and the
    // application's domain).
    // "maildomain": the brand's mail domain: the domain of the log mail's sender, and the one cut
    // from old package options.
    // "replytimeoutms": how long the log mail waits for each reply of the mail server.
    // Names take letters, digits, ".", "-" and "_" only.
    static const Setting settings[];
    static const size_t settingCount;

    // Sets a setting by name; false for a name that is not one of them or a value it does not take.
    static bool set(const char* name, const char* value);
    // The current value; null for an unknown name.
    static const char* get(const char* name);
    static void reset();

    static const char* mailbox();
    static const char* mailDomain();
    static int32_t replyTimeoutMs();
};

#endif
