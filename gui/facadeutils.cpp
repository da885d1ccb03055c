#include "gui/facadeutils.h"

#include "gui/i18n/htmlescape.h"
#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "gui/wyxpoker.h"
#include "plib/commsrvtime.h"
#include "plib/ptimezone.h"

namespace
{
constexpr time_t secondsPerDay = 86400;
// The limits show the currency's sign.
constexpr unsigned limitMode = 1;

time_t atTimeOfDay(CommSrvTime date, uint16_t zone, int32_t hour, int32_t minute)
{
    date._hour = static_cast<uint8_t>(hour);
    date._minute = static_cast<uint8_t>(minute);
    date._second = 0;
    return PTimeZone::localToUtc(date, zone, -1);
}
}

std::pair<time_t, time_t> getDailyTimeWindow(int32_t zone, int32_t startHour, int32_t startMinute, int32_t endHour,
                                             int32_t endMinute)
{
    uint16_t localZone = static_cast<uint16_t>(zone);
    if (localZone >= PTimeZone::zoneCount)
        localZone = 1;
    CommSrvTime today;
    PTimeZone::utcToLocal(static_cast<time_t>(AppModule::instance().getCurrentTime()), today, localZone, nullptr);
    const time_t start = atTimeOfDay(today, localZone, startHour, startMinute);
    CommSrvTime endDate = today;
    if (endHour < startHour || (endHour == startHour && endMinute < startMinute))
        PTimeZone::utcToLocal(start + secondsPerDay, endDate, localZone, nullptr);
    return {start, atTimeOfDay(endDate, localZone, endHour, endMinute)};
}

void formatLimitText(PString& out, const PCurrency& currency, uint32_t perTransaction, uint32_t day, uint32_t week,
                     uint32_t month, bool newLine)
{
    if (perTransaction == 0 || (perTransaction == day && day == week && week == month)) {
        currency.formatAmountWithCents(out, perTransaction, limitMode, false, true);
        return;
    }
    const auto amount = [&currency](uint32_t units) {
        PString text;
        currency.formatAmountForLocale(text, i18nCurrentLocale, units, limitMode, false, true);
        return text;
    };
    const PString perTransactionText = amount(perTransaction);
    const PString dayText = amount(day);
    const PString weekText = amount(week);
    const PString monthText = amount(month);
    if (perTransaction < day) {
        formatMessageHtml(out, CliMsgId("TXTCLI_N0_per_transaction"), perTransactionText.c_str());
        out.append("; ");
    }
    if (newLine)
        out.appendChar('\n');
    formatMessageHtml(out,
                      CliMsgId(newLine ? "TXTCLI_N0_24_hoursX_N1_7_daysX_N2_30__ELL_1"
                                       : "TXTCLI_N0_24_hoursX_N1_7_daysX_N2_30__ELL"),
                      dayText.c_str(), weekText.c_str(), monthText.c_str());
}

void formatMaskedText(PString& out, const char* text, uint32_t keep)
{
    ustring units;
    i18nToUni(units, text);
    const size_t count = units.length();
    if (keep >= count) {
        i18nAppendUniString(out, units.c_str());
        return;
    }
    i18nAppendUniChar(out, units[0]);
    for (size_t i = 1; i < count - keep; ++i)
        i18nAppendUniChar(out, '*');
    i18nAppendUniString(out, units.c_str() + (count - keep));
}
