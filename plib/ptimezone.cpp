#include "plib/ptimezone.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstring.h"
#include "plib/ptime.h"
#include "plib/commsrvtime.h"

namespace
{
constexpr int64_t secondsPerDay = 86400;
constexpr int64_t tableStart = 946749600;      // 2000-01-01 18:00 UTC
constexpr int64_t namedTableEnd = 1893477600;  // 2030-01-01 06:00 UTC
constexpr int64_t fixedTableEnd = 1609459200;  // 2021-01-01 00:00 UTC
constexpr int64_t firstZoneLocal = 978307200;  // 2001-01-01 00:00 on any zone's clock
constexpr int64_t maxOffset = 14 * 3600;       // the largest offset of any zone
constexpr int64_t lastUtc = 253402300799;      // 9999-12-31 23:59:59 UTC
constexpr int64_t openEnd = std::numeric_limits<int64_t>::max() - maxOffset; // end + offset never overflows

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Days since 1970-01-01 in the Gregorian calendar; a month or day out of range counts on into the
// next or back into the previous ones, as mktime does.
int64_t civilDays(int64_t year, int64_t month, int64_t day)
{
    year += floorDiv(month - 1, 12);
    month -= floorDiv(month - 1, 12) * 12;
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

struct CivilDate
{
    int64_t year;
    int month;
    int day;
};

CivilDate civilDate(int64_t days)
{
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // March is 0
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

int weekday(int64_t days) // 0 Sunday
{
    return static_cast<int>(days - floorDiv(days + 4, 7) * 7 + 4);
}

int64_t yearOf(int64_t seconds)
{
    return civilDate(floorDiv(seconds, secondsPerDay)).year;
}

int64_t switchDay(const PTimeZoneSwitch& s, int64_t year)
{
    if (s.sunday == 0)
        return civilDays(year, s.month, s.day);
    if (s.sunday < 0) {
        const int64_t lastDay = civilDays(year, s.month + 1, 1) - 1;
        return lastDay - weekday(lastDay);
    }
    const int64_t first = civilDays(year, s.month, 1);
    return first + (7 - weekday(first)) % 7 + 7 * (s.sunday - 1);
}

// Adds the zone's switches of the years fromYear to toYear to spans, whose last span is still open;
// years after the tables take the switches of the last table year.
void appendSwitches(std::vector<PTimeZoneSpan>& spans, const PTimeZoneNamed& zone, int64_t fromYear, int64_t toYear)
{
    struct Moment
    {
        int64_t local;
        const PTimeZoneSwitch* change;
    };
    for (int64_t year = fromYear; year <= toYear; ++year) {
        const int64_t ruleYear = std::min<int64_t>(year, PTimeZone::lastTableYear);
        std::vector<Moment> moments;
        for (std::span<const PTimeZoneSwitch> rule : {zone.switches, zone.sharedSwitches})
            for (const PTimeZoneSwitch& s : rule)
                if (s.fromYear <= ruleYear && ruleYear <= s.toYear)
                    moments.push_back({switchDay(s, year) * secondsPerDay + s.atMinute * 60, &s});
        std::sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) { return a.local < b.local; });
        for (const Moment& m : moments) {
            const int64_t at = m.local - spans.back().offset;
            PASSERT(at > spans.back().start);
            spans.back().end = at;
            spans.push_back({at, 0, (zone.standard + m.change->shift) * 60, m.change->summerTime});
        }
    }
}

int32_t fixedOffset(uint16_t zone)
{
    int minutes = 0;
    PASSERT(PTimeZone::toOffset(zone, minutes));
    return minutes * 60;
}

struct ZoneTables
{
    ZoneTables()
    {
        for (uint16_t code = 0; code < PTimeZone::namedCount; ++code) {
            const PTimeZoneNamed& zone = PTimeZone::namedZones[code];
            std::vector<PTimeZoneSpan>& spans = zones[code];
            spans.push_back({tableStart, 0, (zone.standard + zone.startShift) * 60, zone.startSummerTime});
            appendSwitches(spans, zone, 2000, PTimeZone::lastTableYear);
            spans.back().end = namedTableEnd;
        }
        for (uint16_t code = PTimeZone::namedCount; code < PTimeZone::zoneCount; ++code)
            zones[code].push_back({tableStart, fixedTableEnd, fixedOffset(code), 0});
    }
    std::vector<PTimeZoneSpan> zones[PTimeZone::zoneCount];
};

uint16_t zoneUsed(uint16_t zone)
{
    return PTimeZone::isValid(zone) ? zone : 1;
}

// The spans that hold a time of a zone: its table, or for a time past the table's end spans from
// that end through the year after the time's, which keep the zone's last switches.
class ZoneClock
{
public:
    explicit ZoneClock(uint16_t zone_) : zone(zone_), table(PTimeZone::spans(zone_)) {}

    const PTimeZoneSpan& tableEnd() const { return table.back(); }

    std::span<const PTimeZoneSpan> spansFor(bool pastTable, int64_t year)
    {
        if (!pastTable)
            return table;
        later = {{tableEnd().end, 0, tableEnd().offset, tableEnd().summerTime}};
        if (PTimeZone::isNamed(zone))
            appendSwitches(later, PTimeZone::namedZones[zone],
                           std::max<int64_t>(year - 1, PTimeZone::lastTableYear + 1), year + 1);
        later.back().end = openEnd;
        return later;
    }

private:
    uint16_t zone;
    std::span<const PTimeZoneSpan> table;
    std::vector<PTimeZoneSpan> later;
};

size_t findLocalSpan(std::span<const PTimeZoneSpan> spans, int64_t local, uint16_t zone, int summerHint)
{
    for (size_t i = 0; i < spans.size(); ++i) {
        const PTimeZoneSpan& span = spans[i];
        if (local >= span.end + span.offset)
            continue;
        if (local < span.start + span.offset) {
            // The hour skipped when summer time begins: read on the summer clock.
            PLog("_tzFindLocalSpan: invalid localStart, time %u, zone %u, dst %d, ind %d",
                 static_cast<uint32_t>(local), static_cast<unsigned>(zone), summerHint, static_cast<int>(i));
            return i;
        }
        const bool repeated = i + 1 < spans.size() && local >= spans[i + 1].start + spans[i + 1].offset;
        if (summerHint >= 0 && repeated && span.summerTime != summerHint)
            return i + 1;
        return i;
    }
    return 0;
}

int64_t localSeconds(const CommSrvTime& t)
{
    return civilDays(t._year, t._month, t._day) * secondsPerDay + t._hour * 3600 + t._minute * 60 + t._second;
}

void setLocal(int64_t local, CommSrvTime& out)
{
    const int64_t days = floorDiv(local, secondsPerDay);
    const int64_t rest = local - days * secondsPerDay;
    const CivilDate date = civilDate(days);
    out._year = static_cast<uint16_t>(date.year);
    out._month = static_cast<uint8_t>(date.month);
    out._day = static_cast<uint8_t>(date.day);
    out._hour = static_cast<uint8_t>(rest / 3600);
    out._minute = static_cast<uint8_t>(rest / 60 % 60);
    out._second = static_cast<uint8_t>(rest % 60);
    out._wday = static_cast<uint8_t>(weekday(days));
}

uint32_t machineLocalToUtc(const CommSrvTime& local)
{
    tm t{};
    t.tm_year = local._year - 1900;
    t.tm_mon = local._month - 1;
    t.tm_mday = local._day;
    t.tm_hour = local._hour;
    t.tm_min = local._minute;
    t.tm_sec = local._second;
    t.tm_isdst = -1;
    return static_cast<uint32_t>(plib_mktime(&t));
}
} // namespace

std::span<const PTimeZoneSpan> PTimeZone::spans(uint16_t zone)
{
    static const ZoneTables tables;
    return tables.zones[zoneUsed(zone)];
}

uint32_t PTimeZone::localToUtc(const CommSrvTime& local, uint16_t zone, int summerHint)
{
    if (local._year < firstTableYear)
        return machineLocalToUtc(local);
    const uint16_t used = zoneUsed(zone);
    const int64_t sec = localSeconds(local);
    ZoneClock clock(used);
    const bool pastTable = sec >= clock.tableEnd().end + clock.tableEnd().offset;
    std::span<const PTimeZoneSpan> spans = clock.spansFor(pastTable, yearOf(sec));
    return static_cast<uint32_t>(sec - spans[findLocalSpan(spans, sec, used, summerHint)].offset);
}

void PTimeZone::machineLocal(time_t utc, CommSrvTime& out)
{
    PLocalTime t;
    if (!PLocalTime::fromTime(utc, &t)) {
        out = CommSrvTime();
        return;
    }
    out._year = static_cast<uint16_t>(t.tm_year + 1900);
    out._month = static_cast<uint8_t>(t.tm_mon + 1);
    out._day = static_cast<uint8_t>(t.tm_mday);
    out._hour = static_cast<uint8_t>(t.tm_hour);
    out._minute = static_cast<uint8_t>(t.tm_min);
    out._second = static_cast<uint8_t>(t.tm_sec);
    out._wday = static_cast<uint8_t>(t.tm_wday);
}

int PTimeZone::utcToLocal(time_t utc, CommSrvTime& local, uint16_t zone, int* repeatedHour)
{
    if (repeatedHour)
        *repeatedHour = 0;
    if (utc > lastUtc) {
        local = CommSrvTime();
        return 0;
    }
    if (utc >= firstZoneLocal - maxOffset) {
        ZoneClock clock(zoneUsed(zone));
        std::span<const PTimeZoneSpan> spans = clock.spansFor(utc >= clock.tableEnd().end, yearOf(utc));
        size_t i = 0;
        while (i < spans.size() && spans[i].end <= utc)
            ++i;
        if (i == spans.size())
            i = 0;
        const int64_t sec = utc + spans[i].offset;
        if (sec >= firstZoneLocal) {
            if (repeatedHour)
                *repeatedHour = i > 0 && sec < spans[i - 1].end + spans[i - 1].offset;
            setLocal(sec, local);
            return spans[i].summerTime;
        }
    }
    // Dates before the tables are read on the machine's own clock.
    machineLocal(utc, local);
    return 0;
}

int PTimeZone::convert(const CommSrvTime& from, uint16_t fromZone, int summerHint, CommSrvTime& to, uint16_t toZone,
                       int* repeatedHour)
{
    if (from._year >= firstTableYear && from._year <= lastTableYear)
        return utcToLocal(localToUtc(from, fromZone, summerHint), to, toZone, repeatedHour);
    to = from;
    if (repeatedHour)
        *repeatedHour = 0;
    return 0;
}

bool PTimeZone::fromName(const char* text, uint16_t& code)
{
    code = 1;
    if (!text || !*text)
        return false;
    for (uint16_t i = 0; i < namedCount; ++i) {
        const char* name = namedZones[i].name;
        if (PString::compareIgnoreCaseN(text, name, static_cast<ptrdiff_t>(strlen(name))) == 0) {
            code = i;
            return true;
        }
    }
    return false;
}

bool PTimeZone::isValidOffset(int minutes)
{
    return minutes >= -720 && minutes <= 840 && minutes % 15 == 0;
}

bool PTimeZone::fromOffset(int minutes, uint16_t& code)
{
    const bool valid = isValidOffset(minutes);
    code = valid ? static_cast<uint16_t>((minutes + 720) / 15 + 23) : 0;
    return valid;
}

bool PTimeZone::toOffset(uint16_t code, int& minutes)
{
    const bool fixed = isFixedOffset(code);
    minutes = fixed ? code * 15 - 1065 : 0;
    return fixed;
}
