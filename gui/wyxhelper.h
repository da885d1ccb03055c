#ifndef gui_wyxhelper_h_included
#define gui_wyxhelper_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plib/psettingstable.h"
#include "plib/pstring.h"
#include "plib/punistring.h"

class CliMsgId;
class PStringEncoding;

// The support routines of the application layer. Main thread unless said otherwise.

// Formats like printf; the text is logged and kept as the lobby's last error to report
// (AppModule::logAndReportErrorText). Without a module it is only logged.
void logAndReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line of the process log.
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One log line while [Debug] BrowserConsole of user.ini (default: that of the application ini, else
// 0) is not 0; both are read once per run.
void browserConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Variant lists: ";"-separated segments, the first the default, the others "key:value". A text
// without ";" is a plain value. out := the chosen value.
// The segment whose key, read as a percentage, is nearest to the scale (ties keep the earlier).
void pickVariantByScale(PString& out, const char* list, double scale);
// The first segment whose key is the locale's code.
void pickVariantByLocale(PString& out, const char* list, uint32_t locale);
// The first segment whose key, read as a decimal number, is the number.
void pickVariantByNumber(PString& out, const char* list, int64_t number);

// Appends to out every non-empty piece of the text between "<NextMessage>" markers, decoded to
// UTF-16 with the encoding.
void splitNextMessageList(const char* text, std::vector<PUniString>& out, const PStringEncoding& encoding);

// The order of PStrings by length first, then bytes.
struct PStringLengthOrder
{
    bool operator()(const PString& a, const PString& b) const;
};

// The index of an upper-case two-letter code among the country codes in byte order (see
// countryCodeByCodeIndex); -1 when absent, null or empty.
int32_t countryIndexByCode(const char* code);
// The code at that index of the byte-ordered country codes; "" outside 0..251.
const char* countryCodeByCodeIndex(int32_t index);
// The country index of a locale's default country; -1 for a locale outside the table.
int32_t localeDefaultCountry(uint32_t locale);

// The client's platform kind and client kind, as it presents itself to published data.
inline constexpr int32_t clientPlatformKind = 2;
inline constexpr int32_t clientKind = 1;
// "win", "mac", "ios", "android" for the kinds 1..4; null for others.
const char* platformName(int32_t kind = clientPlatformKind);
// "desktop", "tablet", none, "phone" for the kinds 1..4; null for none.
const char* clientKindName(int32_t kind = clientKind);

// The machine's own time zone as a fixed-offset zone code (15-minute steps around UTC+0).
uint32_t machineTimeZone();

// The upper amount of a record that carries none: min(lower * 4 (kind 1) or lower * 3, max(lower,
// reference)).
int64_t derivedUpperAmount(int64_t lower, int64_t reference, int32_t kind);

// Native alignment flags of a text element's alignment (horizontal kind in the low 16 bits,
// vertical in the high 16).
uint32_t elementAlignmentFlags(uint32_t alignment);

// The 16-bit text helpers. Each gives the length of out in characters.
// out := the message formatted in the current locale (no buffer when the result is empty).
size_t assignI18nFormat(PUniString& out, const CliMsgId& message, const char* a0 = nullptr, const char* a1 = nullptr,
                        const char* a2 = nullptr, const char* a3 = nullptr, const char* a4 = nullptr);
size_t appendI18nFormat(PUniString& out, const CliMsgId& message, const char* a0 = nullptr, const char* a1 = nullptr,
                        const char* a2 = nullptr, const char* a3 = nullptr, const char* a4 = nullptr);
// Appends an 8-bit text decoded with the encoding (null: the client text encoding).
size_t appendText(PUniString& out, const char* text, const PStringEncoding* encoding = nullptr);

// VIP levels 0..8; levels 6 and 7 have no key.
bool vipLevelHasKey(uint32_t level);
// The level's key text ("" for 6, 7 and above 8).
const char* vipLevelKey(uint32_t level);
// row * 7 + column: the level for 1..5, 6 for level 8, 0 otherwise.
uint32_t vipLevelTableIndex(uint32_t level, uint32_t row);

// The loyalty programme's level names, left to the deployment.
class VipLevelSettings
{
public:
    // "viplevel0" .. "viplevel8"; levels 6 and 7 stay empty.
    static const PSettingRow settings[];
    // False for an unknown name, or a text for level 6 or 7.
    static bool set(const char* name, const char* value);
    static const char* get(const char* name);
    // The key of a level 0..8.
    static const char* value(uint32_t level);
    static void reset();
};

#endif
