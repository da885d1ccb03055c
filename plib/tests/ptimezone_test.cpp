#include "plib/ptimezone.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"
#include "plib/commsrvtime.h"

namespace
{
int64_t utcOf(const CommSrvTime& t)
{
    tm b{};
    b.tm_year = t._year - 1900;
    b.tm_mon = t._month - 1;
    b.tm_mday = t._day;
    b.tm_hour = t._hour;
    b.tm_min = t._minute;
    b.tm_sec = t._second;
    return timegm(&b);
}

std::string text(const CommSrvTime& t)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u wday %u", t._year, t._month, t._day, t._hour, t._minute,
             t._second, t._wday);
    return buf;
}

// Sets TZ for the life of the object and restores the process's zone afterwards.
class MachineZoneSetting
{
public:
    explicit MachineZoneSetting(const char* tz)
    {
        if (const char* old = getenv("TZ"))
            saved = old;
        hadTz = getenv("TZ") != nullptr;
        set(tz);
    }
    ~MachineZoneSetting()
    {
        if (hadTz)
            set(saved.c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    MachineZoneSetting(const MachineZoneSetting&) = delete;
    MachineZoneSetting& operator=(const MachineZoneSetting&) = delete;

    static void set(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool hadTz = false;
    std::string saved;
};

// The machine's own zone: every conversion check runs under each, and gives the same results but
// for the dates before the tables, which are read on the machine's clock.
struct MachineZone
{
    const char* name;
    const char* tz;
    CommSrvTime utcOfMidJune2000; // the UTC time of 2000-06-15 12:00 on this machine's clock
    CommSrvTime localOfMidJune2000; // this machine's clock at 2000-06-15 12:00 UTC
};

const MachineZone machineZones[] = {
    {"Utc", "UTC0", {2000, 6, 15, 12, 0, 0, 4}, {2000, 6, 15, 12, 0, 0, 4}},
    {"LosAngeles", "PST8PDT,M3.2.0,M11.1.0", {2000, 6, 15, 19, 0, 0, 4}, {2000, 6, 15, 5, 0, 0, 4}},
};

void PrintTo(const MachineZone& zone, std::ostream* out)
{
    *out << zone.tz;
}

class TimeZone : public testing::TestWithParam<MachineZone>
{
protected:
    MachineZoneSetting machineZone{GetParam().tz};
};

INSTANTIATE_TEST_SUITE_P(MachineZones, TimeZone, testing::ValuesIn(machineZones),
                         [](const testing::TestParamInfo<MachineZone>& info) { return std::string(info.param.name); });

struct UtcToLocalRow
{
    const char* name;
    CommSrvTime utc;
    uint16_t zone;
    CommSrvTime local; // with the day of week
    int summer;
    int repeated;
};

const UtcToLocalRow utcToLocalRows[] = {
    {"EtSummer", {2026, 7, 1, 12, 0, 0}, 1, {2026, 7, 1, 8, 0, 0, 3}, 1, 0},
    {"CetSummer", {2026, 7, 1, 12, 0, 0}, 2, {2026, 7, 1, 14, 0, 0, 3}, 1, 0},
    {"FixedPlusZero", {2026, 7, 1, 12, 0, 0}, 71, {2026, 7, 1, 12, 0, 0, 3}, 0, 0},
    {"FixedMinus165Minutes", {2026, 7, 1, 12, 0, 0}, 60, {2026, 7, 1, 9, 15, 0, 3}, 0, 0},
    {"FixedPlus14Hours", {2026, 7, 1, 12, 0, 0}, 127, {2026, 7, 2, 2, 0, 0, 4}, 0, 0},
    {"FixedMinus12Hours", {2026, 7, 1, 12, 0, 0}, 23, {2026, 7, 1, 0, 0, 0, 3}, 0, 0},
    {"CodeAbove127IsEt", {2026, 7, 1, 12, 0, 0}, 200, {2026, 7, 1, 8, 0, 0, 3}, 1, 0},
    {"EtRepeatedHourFirst", {2026, 11, 1, 5, 30, 0}, 1, {2026, 11, 1, 1, 30, 0, 0}, 1, 0},
    {"EtRepeatedHourSecond", {2026, 11, 1, 6, 30, 0}, 1, {2026, 11, 1, 1, 30, 0, 0}, 0, 1},
    {"CetIntoNewYear2029", {2028, 12, 31, 23, 30, 0}, 2, {2029, 1, 1, 0, 30, 0, 1}, 0, 0},
    {"FirstSecondOnTheZoneClock", {2001, 1, 1, 5, 0, 0}, 1, {2001, 1, 1, 0, 0, 0, 1}, 0, 0},
    {"EtSummer2029", {2029, 7, 1, 12, 0, 0}, 1, {2029, 7, 1, 8, 0, 0, 0}, 1, 0},
    {"PtAfterTheTableEnd", {2030, 1, 1, 7, 0, 0}, 4, {2029, 12, 31, 23, 0, 0, 1}, 0, 0},
    {"EtSummer2035", {2035, 7, 1, 12, 0, 0}, 1, {2035, 7, 1, 8, 0, 0, 0}, 1, 0},
    {"EtRepeatedHour2035", {2035, 11, 4, 6, 30, 0}, 1, {2035, 11, 4, 1, 30, 0, 0}, 0, 1},
    {"EstWinter2035", {2035, 7, 1, 12, 0, 0}, 13, {2035, 7, 1, 22, 0, 0, 0}, 0, 0},
    {"EstSummer2035", {2035, 1, 15, 12, 0, 0}, 13, {2035, 1, 15, 23, 0, 0, 1}, 1, 0},
    {"MskPlusFourAsStandard", {2012, 6, 1, 12, 0, 0}, 11, {2012, 6, 1, 16, 0, 0, 5}, 0, 0},
    {"MskAfter2014", {2015, 6, 1, 12, 0, 0}, 11, {2015, 6, 1, 15, 0, 0, 1}, 0, 0},
    {"WstSummer2007", {2007, 1, 15, 12, 0, 0}, 12, {2007, 1, 15, 21, 0, 0, 1}, 1, 0},
    {"ArtSummer2008", {2008, 1, 15, 12, 0, 0}, 18, {2008, 1, 15, 10, 0, 0, 2}, 1, 0},
    {"ArtAfter2009", {2010, 1, 15, 12, 0, 0}, 18, {2010, 1, 15, 9, 0, 0, 5}, 0, 0},
    {"BrtSummer", {2026, 1, 15, 12, 0, 0}, 8, {2026, 1, 15, 10, 0, 0, 4}, 1, 0},
    {"BrtTuesdayStart2004", {2004, 11, 2, 3, 0, 0}, 8, {2004, 11, 2, 1, 0, 0, 2}, 1, 0},
    {"BrtBeforeTuesdayStart", {2004, 11, 2, 2, 59, 59}, 8, {2004, 11, 1, 23, 59, 59, 1}, 0, 0},
    {"NtSplitSummerIsNotRepeated", {2011, 11, 1, 2, 30, 0}, 21, {2011, 11, 1, 0, 0, 0, 2}, 1, 0},
    {"NtOldRuleRepeated", {2006, 10, 29, 2, 31, 0}, 21, {2006, 10, 28, 23, 1, 0, 6}, 0, 1},
    {"NztSummer", {2026, 1, 15, 12, 0, 0}, 14, {2026, 1, 16, 1, 0, 0, 5}, 1, 0},
    {"AcstHalfHour", {2026, 1, 1, 0, 0, 0}, 17, {2026, 1, 1, 10, 30, 0, 4}, 1, 0},
    {"IstHalfHour", {2026, 1, 1, 0, 0, 0}, 22, {2026, 1, 1, 5, 30, 0, 4}, 0, 0},
};

TEST_P(TimeZone, UtcToLocal)
{
    for (const UtcToLocalRow& row : utcToLocalRows) {
        SCOPED_TRACE(row.name);
        CommSrvTime local;
        int repeated = 7;
        EXPECT_EQ(PTimeZone::utcToLocal(utcOf(row.utc), local, row.zone, &repeated), row.summer);
        EXPECT_EQ(text(local), text(row.local));
        EXPECT_EQ(repeated, row.repeated);
        EXPECT_EQ(PTimeZone::utcToLocal(utcOf(row.utc), local, row.zone, nullptr), row.summer);
    }
}

struct LocalToUtcRow
{
    const char* name;
    CommSrvTime local;
    uint16_t zone;
    int hint;
    CommSrvTime utc;
    bool skipped; // logged as a time that does not exist
};

const LocalToUtcRow localToUtcRows[] = {
    {"EtSkippedHour", {2026, 3, 8, 2, 30, 0}, 1, -1, {2026, 3, 8, 6, 30, 0}, true},
    {"EtRepeatedHourSummerHint", {2026, 11, 1, 1, 30, 0}, 1, 1, {2026, 11, 1, 5, 30, 0}, false},
    {"EtRepeatedHourStandardHint", {2026, 11, 1, 1, 30, 0}, 1, 0, {2026, 11, 1, 6, 30, 0}, false},
    {"EtRepeatedHourNoHint", {2026, 11, 1, 1, 30, 0}, 1, -1, {2026, 11, 1, 5, 30, 0}, false},
    {"HintOutsideRepeatedHour", {2026, 7, 1, 8, 0, 0}, 1, 0, {2026, 7, 1, 12, 0, 0}, false},
    {"CodeAbove127IsEt", {2026, 7, 1, 8, 0, 0}, 200, -1, {2026, 7, 1, 12, 0, 0}, false},
    {"FixedMinus165Minutes", {2026, 7, 1, 9, 15, 0}, 60, -1, {2026, 7, 1, 12, 0, 0}, false},
    {"CetSkippedHour", {2026, 3, 29, 2, 30, 0}, 2, -1, {2026, 3, 29, 0, 30, 0}, true},
    {"CetRepeatedHourStandardHint", {2026, 10, 25, 2, 30, 0}, 2, 0, {2026, 10, 25, 1, 30, 0}, false},
    {"CetRepeatedHourSummerHint", {2026, 10, 25, 2, 30, 0}, 2, 1, {2026, 10, 25, 0, 30, 0}, false},
    {"EstRepeatedHourStandardHint", {2026, 4, 5, 2, 30, 0}, 13, 0, {2026, 4, 4, 16, 30, 0}, false},
    {"EstRepeatedHourSummerHint", {2026, 4, 5, 2, 30, 0}, 13, 1, {2026, 4, 4, 15, 30, 0}, false},
    {"PtAfterTheTableEnd", {2029, 12, 31, 23, 0, 0}, 4, -1, {2030, 1, 1, 7, 0, 0}, false},
    {"EtSkippedHour2035", {2035, 3, 11, 2, 30, 0}, 1, -1, {2035, 3, 11, 6, 30, 0}, true},
    {"EtRepeatedHour2035StandardHint", {2035, 11, 4, 1, 30, 0}, 1, 0, {2035, 11, 4, 6, 30, 0}, false},
    {"EtRepeatedHour2035SummerHint", {2035, 11, 4, 1, 30, 0}, 1, 1, {2035, 11, 4, 5, 30, 0}, false},
    {"MonthThirteenIsNextJanuary", {2025, 13, 1, 0, 0, 0}, 0, -1, {2026, 1, 1, 0, 0, 0}, false},
    {"MonthZeroIsDecemberBefore", {2026, 0, 15, 0, 0, 0}, 0, -1, {2025, 12, 15, 0, 0, 0}, false},
    {"DayZeroIsLastDayBefore", {2028, 3, 0, 0, 0, 0}, 0, -1, {2028, 2, 29, 0, 0, 0}, false},
};

size_t skippedLines(const std::string& log)
{
    size_t n = 0;
    for (size_t at = log.find("_tzFindLocalSpan"); at != std::string::npos; at = log.find("_tzFindLocalSpan", at + 1))
        ++n;
    return n;
}

// The process log written to a private file while the object lives.
class LogCapture
{
public:
    LogCapture() { PLogInit(new PLogFile(path.c_str(), 0)); }
    ~LogCapture() { PLogDestroy(); }
    std::string text() const { return readFile(path); }

private:
    LogTestDir dir;
    std::string path = dir.path("tz.log");
};

TEST_P(TimeZone, LocalToUtc)
{
    LogCapture log;
    for (const LocalToUtcRow& row : localToUtcRows) {
        SCOPED_TRACE(row.name);
        const size_t before = skippedLines(log.text());
        EXPECT_EQ(PTimeZone::localToUtc(row.local, row.zone, row.hint), utcOf(row.utc));
        EXPECT_EQ(skippedLines(log.text()) - before, row.skipped ? 1u : 0u);
    }
}

TEST_P(TimeZone, SkippedHourLogsItsLine)
{
    LogCapture log;
    CommSrvTime local{2026, 3, 8, 2, 30, 0};
    EXPECT_EQ(PTimeZone::localToUtc(local, 200, 1), 1772951400u);
    EXPECT_NE(log.text().find("_tzFindLocalSpan: invalid localStart, time 1772937000, zone 1, dst 1, ind 53\n"),
              std::string::npos)
        << log.text();
}

struct ConvertRow
{
    const char* name;
    CommSrvTime from;
    uint16_t fromZone;
    int hint;
    uint16_t toZone;
    CommSrvTime to; // with the day of week
    int summer;
    int repeated;
};

const ConvertRow convertRows[] = {
    {"EtToCet", {2026, 7, 1, 8, 0, 0}, 1, -1, 2, {2026, 7, 1, 14, 0, 0, 3}, 1, 0},
    {"UtcToEtRepeatedHour", {2026, 11, 1, 6, 30, 0}, 0, -1, 1, {2026, 11, 1, 1, 30, 0, 0}, 0, 1},
    {"EtRepeatedHourToUtc", {2026, 11, 1, 1, 30, 0}, 1, 0, 0, {2026, 11, 1, 6, 30, 0, 0}, 0, 0},
    {"FixedToFixed", {2026, 7, 1, 9, 15, 0}, 60, -1, 93, {2026, 7, 1, 17, 30, 0, 3}, 0, 0},
    {"IntoTheYearAfterTheTables", {2029, 12, 31, 20, 0, 0}, 1, -1, 14, {2030, 1, 1, 14, 0, 0, 2}, 1, 0},
    {"Year2035Unchanged", {2035, 7, 1, 12, 0, 0, 6}, 1, -1, 2, {2035, 7, 1, 12, 0, 0, 6}, 0, 0},
    {"Year2000Unchanged", {2000, 7, 1, 12, 0, 0, 5}, 1, -1, 2, {2000, 7, 1, 12, 0, 0, 5}, 0, 0},
};

TEST_P(TimeZone, Convert)
{
    for (const ConvertRow& row : convertRows) {
        SCOPED_TRACE(row.name);
        CommSrvTime to;
        int repeated = 7;
        EXPECT_EQ(PTimeZone::convert(row.from, row.fromZone, row.hint, to, row.toZone, &repeated), row.summer);
        EXPECT_EQ(text(to), text(row.to));
        EXPECT_EQ(repeated, row.repeated);
        CommSrvTime inPlace = row.from;
        EXPECT_EQ(PTimeZone::convert(inPlace, row.fromZone, row.hint, inPlace, row.toZone, nullptr), row.summer);
        EXPECT_EQ(text(inPlace), text(row.to));
    }
}

TEST_P(TimeZone, DatesBeforeTheTablesUseTheMachineClock)
{
    const CommSrvTime midJune{2000, 6, 15, 12, 0, 0};
    for (uint16_t zone : {1, 13, 71}) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(PTimeZone::localToUtc(midJune, zone, -1), utcOf(GetParam().utcOfMidJune2000));
        CommSrvTime local;
        int repeated = 7;
        EXPECT_EQ(PTimeZone::utcToLocal(utcOf(midJune), local, zone, &repeated), 0);
        EXPECT_EQ(text(local), text(GetParam().localOfMidJune2000));
        EXPECT_EQ(repeated, 0);
    }
}

TEST_P(TimeZone, TimesBeyondFourDigitYearsGiveNoDate)
{
    CommSrvTime local{2026, 7, 1, 8, 0, 0, 3};
    int repeated = 7;
    EXPECT_EQ(PTimeZone::utcToLocal(INT64_MAX, local, 1, &repeated), 0);
    EXPECT_EQ(text(local), text(CommSrvTime()));
    EXPECT_EQ(repeated, 0);
}

// Every time shown on a zone's clock from 2001 on, and past the tables, converts back to itself
// (the summer flag as the hint): both directions use the same clock for the same dates. Sampled
// through the windows and on both sides of each switch in them.
TEST_P(TimeZone, BothDirectionsAgreeAroundTheTableEdges)
{
    const int64_t windows[][2] = {
        {utcOf({2001, 1, 1, 14, 0, 0}), utcOf({2001, 1, 4, 0, 0, 0})},
        {utcOf({2028, 12, 29, 0, 0, 0}), utcOf({2031, 1, 3, 0, 0, 0})},
    };
    std::vector<uint16_t> zones = {23, 71, 93, 127, 200};
    for (uint16_t code = 0; code < PTimeZone::namedCount; ++code)
        zones.push_back(code);
    for (uint16_t zone : zones) {
        std::vector<int64_t> times;
        for (const auto& window : windows) {
            for (int64_t utc = window[0]; utc < window[1]; utc += 8100)
                times.push_back(utc);
            for (const PTimeZoneSpan& span : PTimeZone::spans(zone))
                if (span.start > window[0] && span.start < window[1])
                    times.insert(times.end(), {span.start - 5400, span.start - 1800, span.start + 1800, span.start + 5400});
        }
        for (int64_t utc : times) {
            CommSrvTime local;
            const int summer = PTimeZone::utcToLocal(utc, local, zone, nullptr);
            ASSERT_EQ(PTimeZone::localToUtc(local, zone, summer), static_cast<uint32_t>(utc))
                << "zone " << zone << " at " << text(local);
        }
    }
}

struct NameRow
{
    const char* text;
    bool found;
    uint16_t code;
};

const NameRow nameRows[] = {
    {"UTC", true, 0},   {"utc", true, 0},    {"ET", true, 1},     {"et", true, 1},   {"ETC", true, 1},
    {"cet", true, 2},   {"CET+1", true, 2},  {"CST", true, 3},    {"EST", true, 13}, {"est", true, 13},
    {"NZT", true, 14},  {"acst", true, 17},  {"ART", true, 18},   {"AKT", true, 19}, {"nt", true, 21},
    {"ist", true, 22},  {"E", false, 1},     {"PST", false, 1},   {"GMT", false, 1}, {"", false, 1},
    {nullptr, false, 1},
};

TEST_P(TimeZone, FromName)
{
    for (const NameRow& row : nameRows) {
        SCOPED_TRACE(row.text ? row.text : "null");
        uint16_t code = 77;
        EXPECT_EQ(PTimeZone::fromName(row.text, code), row.found);
        EXPECT_EQ(code, row.code);
    }
    for (uint16_t code = 0; code < PTimeZone::namedCount; ++code) {
        std::string lower = PTimeZone::namedZones[code].name;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        uint16_t found = 0;
        EXPECT_TRUE(PTimeZone::fromName(lower.c_str(), found));
        EXPECT_EQ(found, code) << lower;
    }
}

TEST_P(TimeZone, OffsetsAndCodes)
{
    const struct
    {
        int minutes;
        bool valid;
        uint16_t code;
    } offsetRows[] = {{330, true, 93},  {-720, true, 23},  {840, true, 127}, {0, true, 71},   {-165, true, 60},
                      {-735, false, 0}, {845, false, 0},   {855, false, 0},  {10, false, 0},  {-10, false, 0}};
    for (const auto& row : offsetRows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(PTimeZone::isValidOffset(row.minutes), row.valid);
        uint16_t code = 77;
        EXPECT_EQ(PTimeZone::fromOffset(row.minutes, code), row.valid);
        EXPECT_EQ(code, row.code);
        int minutes = 77;
        if (row.valid) {
            EXPECT_TRUE(PTimeZone::toOffset(code, minutes));
            EXPECT_EQ(minutes, row.minutes);
        }
    }
    const struct
    {
        uint32_t code;
        bool valid, named, fixed;
    } codeRows[] = {{0, true, true, false},          {22, true, true, false},       {23, true, false, true},
                    {127, true, false, true},        {128, false, false, false},    {0xFFFF, false, false, false},
                    {0x10005, true, true, false},    {0x1007F, true, false, true}, {0x10080, false, false, false}};
    for (const auto& row : codeRows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(PTimeZone::isValid(row.code), row.valid);
        EXPECT_EQ(PTimeZone::isNamed(row.code), row.named);
        EXPECT_EQ(PTimeZone::isFixedOffset(row.code), row.fixed);
    }
    for (uint16_t code : {0, 1, 22, 128, 200}) {
        int minutes = 77;
        EXPECT_FALSE(PTimeZone::toOffset(code, minutes)) << code;
        EXPECT_EQ(minutes, 0);
    }
}

TEST_P(TimeZone, TimeSetting)
{
    EXPECT_EQ(PTimeZone::pack(93, 1), 0x1005D);
    EXPECT_EQ(PTimeZone::pack(93, 0), 93);
    EXPECT_EQ(PTimeZone::pack(5, 0x101), 0x1010005);
    EXPECT_EQ(PTimeZone::pack(uint16_t{5}, uint8_t{2}), 0x20005);
    EXPECT_EQ(PTimeZone::fromInt(0x1005D), 93);
    EXPECT_EQ(PTimeZone::fromInt(93), 93);
    EXPECT_TRUE(PTimeZone::is12Hour(0x1005D));
    EXPECT_TRUE(PTimeZone::is12Hour(0x10000));
    EXPECT_FALSE(PTimeZone::is12Hour(0xFFFF));
    EXPECT_FALSE(PTimeZone::is12Hour(93));
}

TEST(TimeZoneTables, SpansFollowEachOtherOverTheTableYears)
{
    for (uint16_t code = 0; code < PTimeZone::zoneCount; ++code) {
        SCOPED_TRACE(code);
        std::span<const PTimeZoneSpan> spans = PTimeZone::spans(code);
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front().start, utcOf({2000, 1, 1, 18, 0, 0}));
        EXPECT_EQ(spans.back().end, PTimeZone::isNamed(code) ? utcOf({2030, 1, 1, 6, 0, 0}) : utcOf({2021, 1, 1, 0, 0, 0}));
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_LT(spans[i].start, spans[i].end);
            if (i > 0) {
                EXPECT_EQ(spans[i].start, spans[i - 1].end);
            }
        }
        int minutes = 0;
        if (PTimeZone::toOffset(code, minutes)) {
            EXPECT_EQ(spans.front().offset, minutes * 60);
            EXPECT_EQ(spans.front().summerTime, 0);
        }
    }
    EXPECT_EQ(PTimeZone::spans(200).data(), PTimeZone::spans(1).data());
}

TEST(TimeZoneTables, SpanCounts)
{
    const struct
    {
        uint16_t code;
        size_t spans;
    } rows[] = {{0, 1}, {1, 61}, {8, 61}, {11, 25}, {12, 7}, {13, 61}, {18, 6}, {21, 62}, {22, 1}, {71, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(PTimeZone::spans(row.code).size(), row.spans) << row.code;
}

// Over the years where each zone's rules agree with the world's, the tables give the same clock as
// the system's time-zone database, at noon UTC each day and on both sides of every switch.
TEST(TimeZoneTables, AgreeWithTheSystemZones)
{
    const struct
    {
        uint16_t code;
        const char* tz;
        int lastYear;
    } rows[] = {
        {0, "UTC", 2024},
        {1, "America/New_York", 2024},
        {2, "Europe/Paris", 2024},
        {3, "America/Regina", 2024},
        {4, "America/Los_Angeles", 2024},
        {5, "America/Denver", 2024},
        {6, "America/Chicago", 2024},
        {7, "America/Halifax", 2024},
        {8, "America/Sao_Paulo", 2017}, // Brazil kept summer time until 2019
        {9, "Europe/Helsinki", 2024},
        {10, "Europe/Lisbon", 2024},
        {11, "Europe/Moscow", 2024},
        {12, "Australia/Perth", 2024},
        {13, "Australia/Sydney", 2024},
        {14, "Pacific/Auckland", 2024},
        {15, "Asia/Shanghai", 2024},
        {16, "Asia/Tokyo", 2024},
        {17, "Australia/Adelaide", 2024},
        {18, "America/Argentina/Buenos_Aires", 2024},
        {19, "America/Anchorage", 2024},
        {20, "Pacific/Honolulu", 2024},
        {21, "America/St_Johns", 2024},
        {22, "Asia/Kolkata", 2024},
    };
    MachineZoneSetting restore("UTC0");
    const int64_t from = utcOf({2001, 1, 1, 12, 0, 0});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tz);
        MachineZoneSetting::set(row.tz);
        const int64_t to = utcOf({static_cast<uint16_t>(row.lastYear + 1), 1, 1, 0, 0, 0});
        auto expectSystemClock = [&](int64_t utc) {
            CommSrvTime local;
            const int summer = PTimeZone::utcToLocal(utc, local, row.code, nullptr);
            tm system{};
            ASSERT_NE(localtime_r(&utc, &system), nullptr);
            const CommSrvTime expected{static_cast<uint16_t>(system.tm_year + 1900),
                                       static_cast<uint8_t>(system.tm_mon + 1),
                                       static_cast<uint8_t>(system.tm_mday),
                                       static_cast<uint8_t>(system.tm_hour),
                                       static_cast<uint8_t>(system.tm_min),
                                       static_cast<uint8_t>(system.tm_sec),
                                       static_cast<uint8_t>(system.tm_wday)};
            ASSERT_EQ(text(local), text(expected)) << "at UTC " << utc;
            ASSERT_EQ(summer, system.tm_isdst > 0 ? 1 : 0) << "at UTC " << utc;
        };
        for (int64_t utc = from; utc < to; utc += 86400)
            expectSystemClock(utc);
        for (const PTimeZoneSpan& span : PTimeZone::spans(row.code))
            if (span.start > from && span.start < to) {
                expectSystemClock(span.start - 1);
                expectSystemClock(span.start);
            }
    }
}
} // namespace
