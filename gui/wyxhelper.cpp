#include "gui/wyxhelper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string_view>

#include "gui/countries.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "gui/wyxpoker.h"
#include "plib/plog.h"

namespace
{
// A variant list read segment by segment: the default first, then "key:value" segments.
class VariantList
{
public:
    explicit VariantList(const char* list)
    {
        text = list ? list : "";
        text.remove_prefix(std::min(text.find_first_not_of(';'), text.size()));
    }
    bool isPlain() const { return text.find(';') == std::string_view::npos; }
    std::string_view defaultValue() const { return text.substr(0, text.find(';')); }
    // The later segments' keys and values (segments without ":" are passed over).
    template <class Visit>
    void forEachKeyed(Visit visit) const
    {
        size_t start = text.find(';');
        while (start != std::string_view::npos) {
            const size_t end = text.find(';', start + 1);
            const std::string_view segment = text.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
            const size_t colon = segment.find(':');
            if (colon != std::string_view::npos && visit(segment.substr(0, colon), segment.substr(colon + 1)))
                return;
            start = end;
        }
    }

private:
    std::string_view text;
};

void assignView(PString& out, std::string_view value)
{
    out.assignN(value.data(), static_cast<ptrdiff_t>(value.size()));
}

// Picks the first keyed value whose key matches, else the default.
template <class Matches>
void pickFirstMatch(PString& out, const char* list, Matches matches)
{
    const VariantList variants(list);
    std::string_view chosen = variants.defaultValue();
    variants.forEachKeyed([&](std::string_view key, std::string_view value) {
        if (!matches(key))
            return false;
        chosen = value;
        return true;
    });
    assignView(out, chosen);
}

// A decimal number with an optional sign, all of the key; false otherwise.
bool readKeyNumber(std::string_view key, int64_t& number)
{
    const bool negative = !key.empty() && key.front() == '-';
    if (negative)
        key.remove_prefix(1);
    if (key.empty() || key.size() > 18)
        return false;
    number = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (negative)
        number = -number;
    return true;
}

// The country codes of the country table, in byte order.
const std::array<const char*, countryCount>& codesInByteOrder()
{
    static const std::array<const char*, countryCount> codes = [] {
        std::array<const char*, countryCount> sorted;
        for (size_t i = 0; i < countryCount; ++i)
            sorted[i] = countriesEnglish[i].code;
        std::sort(sorted.begin(), sorted.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
        return sorted;
    }();
    return codes;
}

// The default country of each locale, by locale number.
constexpr const char* localeCountries[] = {
    "GB", "GB", "US", "FR", "DE", "ES", "RU", "PT", "NL", "IT", "PL", "HU", "DK", "SE", "FI", "NO", "JP",
    "CN", "TW", "BG", "CZ", "RO", "SI", "UA", "GR", "EE", "LT", "LV", "BR", "HR", "KR", "ES", "SK", "IN",
};

constexpr const char* platformNames[] = {"win", "mac", "ios", "android"};
constexpr const char* clientKindNames[] = {"desktop", "tablet", nullptr, "phone"};

const char* nameOfKind(const char* const (&names)[4], int32_t kind)
{
    return kind >= 1 && kind <= 4 ? names[kind - 1] : nullptr;
}

size_t lengthOf(const PUniString& text)
{
    return PUniString::length(text.c_str());
}

ustring formattedUnits(const CliMsgId& message, const char* a0, const char* a1, const char* a2, const char* a3,
                       const char* a4)
{
    PString text;
    i18nFormat(text, i18nCurrentLocale, message, a0, a1, a2, a3, a4);
    ustring units;
    units.assignText(text.c_str());
    return units;
}

constexpr uint32_t vipLevelCount = 9;
}

void logAndReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PString text;
    formatStringV(text, format, args);
    va_end(args);
    if (AppModule* module = AppModule::instanceOrNull())
        module->logAndReportErrorText(text.c_str());
    else
        PLog("%s", text.c_str());
}

void logPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PLogV(format, args);
    va_end(args);
}

void browserConsoleLog(const char* format, ...)
{
    AppModule* module = AppModule::instanceOrNull();
    if (!module || !module->isBrowserConsoleOn())
        return;
    va_list args;
    va_start(args, format);
    PLogV(format, args);
    va_end(args);
}

void pickVariantByScale(PString& out, const char* list, double scale)
{
    const VariantList variants(list);
    std::string_view chosen = variants.defaultValue();
    double best = std::fabs(scale - 1.0);
    variants.forEachKeyed([&](std::string_view key, std::string_view value) {
        uint64_t percent = 0;
        for (char c : key) {
            if (c < '0' || c > '9')
                return false;
            percent = percent * 10 + static_cast<uint64_t>(c - '0');
        }
        const double distance = std::fabs(static_cast<double>(percent) / 100.0 - scale);
        if (distance < best) {
            best = distance;
            chosen = value;
        }
        return false;
    });
    assignView(out, chosen);
}

void pickVariantByLocale(PString& out, const char* list, uint32_t locale)
{
    const LocaleTable& locales = i18nLocaleTable();
    const std::string_view code = locale < locales.count ? locales.locales[locale].code : "";
    pickFirstMatch(out, list, [code](std::string_view key) { return !code.empty() && key == code; });
}

void pickVariantByNumber(PString& out, const char* list, int64_t number)
{
    pickFirstMatch(out, list, [number](std::string_view key) {
        int64_t keyNumber;
        return readKeyNumber(key, keyNumber) && keyNumber == number;
    });
}

void splitNextMessageList(const char* text, std::vector<PUniString>& out, const PStringEncoding& encoding)
{
    static constexpr std::u16string_view marker = u"<NextMessage>";
    ustring units;
    units.appendDecoded(text ? text : "", encoding);
    const std::u16string_view whole(reinterpret_cast<const char16_t*>(units.c_str()), units.length());
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = whole.find(marker, start);
        if (end == std::u16string_view::npos)
            end = whole.size();
        if (end > start)
            out.emplace_back(reinterpret_cast<const uint16_t*>(whole.data() + start),
                             reinterpret_cast<const uint16_t*>(whole.data() + end));
        start = end + marker.size();
    }
}

bool PStringLengthOrder::operator()(const PString& a, const PString& b) const
{
    if (a.length() != b.length())
        return a.length() < b.length();
    return memcmp(a.c_str(), b.c_str(), a.length()) < 0;
}

int32_t countryIndexByCode(const char* code)
{
    if (!code || !*code)
        return -1;
    const auto& codes = codesInByteOrder();
    const auto found =
        std::lower_bound(codes.begin(), codes.end(), code, [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    if (found == codes.end() || PString::compareIgnoreCase(*found, code) != 0)
        return -1;
    return static_cast<int32_t>(found - codes.begin());
}

const char* countryCodeByCodeIndex(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < countryCount ? codesInByteOrder()[index] : "";
}

int32_t localeDefaultCountry(uint32_t locale)
{
    return locale < std::size(localeCountries) ? countryIndexByCode(localeCountries[locale]) : -1;
}

const char* platformName(int32_t kind)
{
    return nameOfKind(platformNames, kind);
}

const char* clientKindName(int32_t kind)
{
    return nameOfKind(clientKindNames, kind);
}

uint32_t machineTimeZone()
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    constexpr long utcCode = 71;
    return static_cast<uint32_t>(utcCode + local.tm_gmtoff / (15 * 60));
}

int64_t derivedUpperAmount(int64_t lower, int64_t reference, int32_t kind)
{
    return std::min(lower * (kind == 1 ? 4 : 3), std::max(lower, reference));
}

uint32_t elementAlignmentFlags(uint32_t alignment)
{
    static constexpr uint32_t horizontalFlags[] = {0, 0, 2, 0, 1}; // by kind 0..4
    const uint32_t horizontal = alignment & 0xFFFF;
    const uint32_t vertical = alignment >> 16;
    uint32_t flags = horizontal < std::size(horizontalFlags) ? horizontalFlags[horizontal] : 0;
    if (vertical == 32)
        flags += 8;
    else if (vertical == 64)
        flags += 4;
    return flags;
}

size_t assignI18nFormat(PUniString& out, const CliMsgId& message, const char* a0, const char* a1, const char* a2,
                        const char* a3, const char* a4)
{
    out.assignText(formattedUnits(message, a0, a1, a2, a3, a4).c_str());
    return lengthOf(out);
}

size_t appendI18nFormat(PUniString& out, const CliMsgId& message, const char* a0, const char* a1, const char* a2,
                        const char* a3, const char* a4)
{
    out.appendText(formattedUnits(message, a0, a1, a2, a3, a4).c_str());
    return lengthOf(out);
}

size_t appendText(PUniString& out, const char* text, const PStringEncoding* encoding)
{
    ustring units;
    units.appendDecoded(text ? text : "", encoding ? *encoding : i18nClientEncoding);
    out.appendText(units.c_str());
    return lengthOf(out);
}

bool vipLevelHasKey(uint32_t level)
{
    return level <= 5 || level == 8;
}

const char* vipLevelKey(uint32_t level)
{
    return level < vipLevelCount ? VipLevelSettings::value(level) : "";
}

uint32_t vipLevelTableIndex(uint32_t level, uint32_t row)
{
    const uint32_t column = level >= 1 && level <= 5 ? level : level == 8 ? 6 : 0;
    return row * 7 + column;
}

namespace
{
bool isEmptyText(const char* value)
{
    return *value == 0;
}

bool isLevelName(const char* value)
{
    return *value != 0;
}
}

// The loyalty programme's level names; levels 6 and 7 have none.
const PSettingRow VipLevelSettings::settings[] = {
    {"viplevel0", "member", isLevelName}, {"viplevel1", "bronze", isLevelName}, {"viplevel2", "silver", isLevelName},
    {"viplevel3", "gold", isLevelName},   {"viplevel4", "platinum", isLevelName}, {"viplevel5", "diamond", isLevelName},
    {"viplevel6", "", isEmptyText},       {"viplevel7", "", isEmptyText},       {"viplevel8", "legend", isLevelName},
};
static_assert(std::size(VipLevelSettings::settings) == vipLevelCount);

namespace
{
constinit PSettingsTable vipTable(VipLevelSettings::settings);
}

bool VipLevelSettings::set(const char* name, const char* value)
{
    return vipTable.set(name, value);
}

const char* VipLevelSettings::get(const char* name)
{
    return vipTable.get(name);
}

const char* VipLevelSettings::value(uint32_t level)
{
    return vipTable.value(level);
}

void VipLevelSettings::reset()
{
    vipTable.reset();
}
