#include "gui/facadeutils.h"

#include <ctime>
#include <memory>
#include <string>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
// UTC seconds of a date and time.
time_t utc(int year, int month, int day, int hour, int minute)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

// A module whose clock stands where the test puts it.
class ClockModule : public AppModule
{
public:
    int64_t wallClockSeconds() const override { return now; }
    int64_t now = 0;
};

class DailyTimeWindowTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<ClockModule>();
    }
    void setNow(time_t now) { static_cast<ClockModule&>(*module).now = now; }
};

// Zone 71 is UTC, each step of the fixed zones 15 minutes.
constexpr int32_t utcZone = 71;
constexpr int32_t utcPlus2 = utcZone + 8;

struct WindowCase
{
    const char* name;
    time_t now;
    int32_t zone;
    int32_t startHour, startMinute, endHour, endMinute;
    time_t start, end;
};

const WindowCase windowCases[] = {
    {"OvernightEndsOnTheNextLocalDay", utc(2026, 12, 18, 10, 0), utcZone, 22, 0, 2, 0, utc(2026, 12, 18, 22, 0),
     utc(2026, 12, 19, 2, 0)},
    {"EqualTimesEndTheSameDayAtTheSameTime", utc(2026, 12, 18, 10, 0), utcZone, 9, 30, 9, 30,
     utc(2026, 12, 18, 9, 30), utc(2026, 12, 18, 9, 30)},
    {"DaytimeWindow", utc(2026, 12, 18, 10, 0), utcZone, 9, 0, 17, 45, utc(2026, 12, 18, 9, 0),
     utc(2026, 12, 18, 17, 45)},
    {"SameHourEarlierMinuteEndsTheNextDay", utc(2026, 12, 18, 10, 0), utcZone, 10, 30, 10, 15,
     utc(2026, 12, 18, 10, 30), utc(2026, 12, 19, 10, 15)},
    {"TodayIsTheDateInTheZone", utc(2026, 12, 18, 23, 0), utcPlus2, 8, 0, 9, 0, utc(2026, 12, 19, 6, 0),
     utc(2026, 12, 19, 7, 0)},
    {"ZoneTakenAs16Bits", utc(2026, 12, 18, 10, 0), 0x10000 + utcZone, 22, 0, 2, 0, utc(2026, 12, 18, 22, 0),
     utc(2026, 12, 19, 2, 0)},
};

class DailyTimeWindowCases : public DailyTimeWindowTest, public testing::WithParamInterface<WindowCase>
{
};
}

TEST_P(DailyTimeWindowCases, GivesTheWindowOfTheLocalDayInUtc)
{
    const WindowCase& c = GetParam();
    setNow(c.now);
    const auto [start, end] = getDailyTimeWindow(c.zone, c.startHour, c.startMinute, c.endHour, c.endMinute);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
}

INSTANTIATE_TEST_SUITE_P(, DailyTimeWindowCases, testing::ValuesIn(windowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(DailyTimeWindowTest, AZoneOf128OrMoreIsZoneOne)
{
    setNow(utc(2026, 7, 1, 12, 0));
    EXPECT_EQ(getDailyTimeWindow(128, 22, 0, 2, 0), getDailyTimeWindow(1, 22, 0, 2, 0));
    EXPECT_EQ(getDailyTimeWindow(0x7FFF, 9, 30, 17, 0), getDailyTimeWindow(1, 9, 30, 17, 0));
    EXPECT_NE(getDailyTimeWindow(utcZone, 9, 30, 17, 0), getDailyTimeWindow(1, 9, 30, 17, 0));
}

TEST(DailyTimeWindowWithoutAModule, RaisesTheModulesAssertion)
{
    EXPECT_THROW(getDailyTimeWindow(utcZone, 9, 0, 17, 0), PAssert);
}

TEST(MaskedText, KeepsTheFirstAndTheLastCharactersAndTheLength)
{
    const struct
    {
        const char* text;
        uint32_t keep;
        const char* masked;
    } rows[] = {
        {"1234567890", 4, "1*****7890"},
        {"1234567890", 10, "1234567890"},
        {"1234567890", 11, "1234567890"},
        {"1234567890", 9, "1234567890"},
        {"1234567890", 0, "1*********"},
        {"12", 0, "1*"},
        {"", 0, ""},
        {"\xe9" "abc", 2, "\xe9*bc"},
        {"\x10\xc5\x82\xc5\x82\xc5\x82\xc5\x82", 1, "\x10\xc5\x82**\xc5\x82"},
    };
    for (const auto& row : rows) {
        PString out("=");
        formatMaskedText(out, row.text, row.keep);
        const std::string masked = row.masked;
        const std::string expected = masked.rfind("\x10", 0) == 0 ? "\x10=" + masked.substr(1) : "=" + masked;
        EXPECT_EQ(std::string(out.c_str()), expected) << row.text << " keeping " << row.keep;
    }
}

namespace
{
struct LimitCase
{
    const char* name;
    uint32_t perTransaction, day, week, month;
    bool newLine;
    const char* text;
};

const LimitCase limitCases[] = {
    {"NoPerTransactionAmountIsOneAmountWithCents", 0, 100, 200, 300, false, "$0.00"},
    {"FourEqualAmountsAreOneAmountWithCents", 250, 250, 250, 250, true, "$250.00"},
    {"PerTransactionBelowTheDay", 50, 100, 700, 3000, false,
     "$50 per transaction; &lt;$100&gt; a day, $700 a week, $3,000 a month"},
    {"NewLineBeforeThePeriods", 50, 100, 700, 3000, true,
     "$50 per transaction; \n$100 / 24 hours<br>$700 / 7 days<br>$3,000 / 30 days"},
    {"PerTransactionAboveTheDayIsNotWritten", 500, 100, 700, 3000, false,
     "&lt;$100&gt; a day, $700 a week, $3,000 a month"},
    {"PerTransactionEqualToTheDayIsNotWritten", 100, 100, 700, 700, false,
     "&lt;$100&gt; a day, $700 a week, $700 a month"},
};

class LimitTextCases : public testing::TestWithParam<LimitCase>
{
protected:
    // The three messages, one with mark-up characters of its own to show that it is escaped.
    I18nTextsInstaller texts{{
        {0, "TXTCLI_N0_per_transaction", 0, "%0 per transaction"},
        {0, "TXTCLI_N0_24_hoursX_N1_7_daysX_N2_30__ELL", 0, "<%0> a day, %1 a week, %2 a month"},
        {0, "TXTCLI_N0_24_hoursX_N1_7_daysX_N2_30__ELL_1", 0, "%0 / 24 hours\n%1 / 7 days\n%2 / 30 days"},
    }};
};
}

TEST_P(LimitTextCases, AppendsTheLimitsInTheCurrency)
{
    const LimitCase& c = GetParam();
    PString out("=");
    formatLimitText(out, PCurrency("USD"), c.perTransaction, c.day, c.week, c.month, c.newLine);
    EXPECT_EQ(std::string(out.c_str()), std::string("=") + c.text);
}

INSTANTIATE_TEST_SUITE_P(, LimitTextCases, testing::ValuesIn(limitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });
