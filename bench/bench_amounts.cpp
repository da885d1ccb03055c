// Money amounts and scaled numbers as the lobby and the cashier write them, against what one would
// use instead:
// - PCurrency::formatAmount (mode 1: the sign) of 1,234,567.89 dollars in English, German and
//   English (India) against ICU's LocalizedNumberFormatter with the dollar as currency unit (cents
//   through a scale of 10^-2, so exact) and against fmt::format("{:L}") over a std::numpunct
//   facet with the locale's separators and grouping;
// - i18nFormatShortAmount (1.2M, 7.2B) and i18nFormatScaled (1.5K, 1.25M, 7.25B) against ICU's
//   compact-short notation rounding down with the same fraction digits.
// Every result is compared before timing: equal texts where the forms agree, equal digits and
// separators where ICU places the sign elsewhere. ns and allocations per call.
#include <benchmark/benchmark.h>

#include <array>
#include <locale>
#include <string>

#ifdef KESTRUNE_HAVE_FMT
#include <fmt/format.h>
#endif
#ifdef KESTRUNE_HAVE_ICU
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>
#endif

#include "bench/benchallocations.h"
#include "gui/i18n/i18n_amount.h"
#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_scaled.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "plib/pstring.h"

namespace
{
constexpr int64_t amountCents = 123456789;

// A client locale with the ICU locale and the separators and grouping a numpunct facet needs to
// write the same number.
struct LocaleCase
{
    uint32_t locale;
    const char* icuLocale;
    char separator;
    char point;
    const char* grouping;
    const char* text; // the amount in mode 1
};

const LocaleCase localeCases[] = {
    {0, "en", ',', '.', "\3", "$1,234,567.89"},
    {4, "de", '.', ',', "\3", "$1.234.567,89"},
    {33, "en_IN", ',', '.', "\3\2", "$12,34,567.89"},
};

const LocaleCase& localeCase(const benchmark::State& state)
{
    return localeCases[state.range(0)];
}

double perCall(uint64_t before, const benchmark::State& state)
{
    return static_cast<double>(benchAllocations.load() - before) / static_cast<double>(state.iterations());
}

// The client texts of the magnitude symbols, the current locale and the currency records in it,
// for one benchmark.
class ClientTexts
{
public:
    explicit ClientTexts(uint32_t locale) : saved(i18nCurrentLocale)
    {
        i18nCurrentLocale = locale;
        i18nReloadCurrencies();
    }
    ~ClientTexts()
    {
        i18nCurrentLocale = saved;
        i18nReloadCurrencies();
    }

private:
    I18nTextsInstaller texts{I18nTextsInstaller::withMagnitudeSymbols()};
    uint32_t saved;
};

#ifdef KESTRUNE_HAVE_ICU
std::string utf8(const icu::number::FormattedNumber& number)
{
    UErrorCode status = U_ZERO_ERROR;
    std::string text;
    number.toString(status).toUTF8String(text);
    return U_SUCCESS(status) ? text : std::string("ICU error");
}

// The digits, points and separators of a text, whatever currency sign and spaces surround them.
std::string numberPart(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == '.' || c == ',')
            digits += c;
    return digits;
}
#endif

#ifdef KESTRUNE_HAVE_FMT
class Punct : public std::numpunct<char>
{
public:
    explicit Punct(const LocaleCase& c) : separator(c.separator), point(c.point), groups(c.grouping) {}

protected:
    char do_thousands_sep() const override { return separator; }
    char do_decimal_point() const override { return point; }
    std::string do_grouping() const override { return groups; }

private:
    char separator;
    char point;
    std::string groups;
};

std::string fmtAmount(const std::locale& locale, char point, int64_t cents)
{
    return fmt::format(locale, "${:L}{}{:02}", cents / 100, point, cents % 100);
}
#endif

void BM_FormatAmount(benchmark::State& state)
{
    const LocaleCase& c = localeCase(state);
    ClientTexts texts(c.locale);
    const PCurrency dollars("USD");
    PString out;
    dollars.formatAmount(out, amountCents, 1, false, true);
    if (out.c_str() != std::string(c.text))
        state.SkipWithError(("wrong text " + std::string(out.c_str())).c_str());
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        out.clear();
        dollars.formatAmount(out, amountCents, 1, false, true);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.counters["allocs/call"] = perCall(before, state);
}
BENCHMARK(BM_FormatAmount)->DenseRange(0, 2)->ArgName("locale");

#ifdef KESTRUNE_HAVE_ICU
void BM_IcuCurrencyAmount(benchmark::State& state)
{
    const LocaleCase& c = localeCase(state);
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale(c.icuLocale))
            .unit(icu::CurrencyUnit(u"USD", status))
            .scale(icu::number::Scale::powerOfTen(-2));
    const std::string text = utf8(formatter.formatInt(amountCents, status));
    if (U_FAILURE(status) || numberPart(text) != numberPart(c.text))
        state.SkipWithError(("wrong text " + text).c_str());
    const uint64_t before = benchAllocations.load();
    for (auto _ : state) {
        icu::number::FormattedNumber number = formatter.formatInt(amountCents, status);
        benchmark::DoNotOptimize(number.toTempString(status).length());
    }
    state.counters["allocs/call"] = perCall(before, state);
}
BENCHMARK(BM_IcuCurrencyAmount)->DenseRange(0, 2)->ArgName("locale");
#endif

#ifdef KESTRUNE_HAVE_FMT
void BM_FmtNumpunctAmount(benchmark::State& state)
{
    const LocaleCase& c = localeCase(state);
    const std::locale locale(std::locale::classic(), new Punct(c));
    const std::string text = fmtAmount(locale, c.point, amountCents);
    if (text != c.text)
        state.SkipWithError(("wrong text " + text).c_str());
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(fmtAmount(locale, c.point, amountCents));
    state.counters["allocs/call"] = perCall(before, state);
}
BENCHMARK(BM_FmtNumpunctAmount)->DenseRange(0, 2)->ArgName("locale");
#endif

// A value with its text in the short amount (units, one fraction digit) or the scaled form (as
// many decimals as needed), each the same in ICU's compact notation.
struct Sample
{
    int64_t value;
    const char* text;
};

const std::array<Sample, 2> shortSamples{{{1250000, "1.2M"}, {7250000000, "7.2B"}}};
const std::array<Sample, 3> scaledSamples{{{1500, "1.5K"}, {1250000, "1.25M"}, {7250000000, "7.25B"}}};

template <size_t N, class Write>
void runOurs(benchmark::State& state, const std::array<Sample, N>& samples, Write write)
{
    ClientTexts texts(0);
    PString out;
    for (const Sample& sample : samples) {
        out.clear();
        write(out, sample.value);
        if (out.c_str() != std::string(sample.text))
            state.SkipWithError(("wrong text " + std::string(out.c_str())).c_str());
    }
    const uint64_t before = benchAllocations.load();
    size_t i = 0;
    for (auto _ : state) {
        out.clear();
        write(out, samples[i].value);
        benchmark::DoNotOptimize(out.c_str());
        i = i + 1 == N ? 0 : i + 1;
    }
    state.counters["allocs/call"] = perCall(before, state);
}

#ifdef KESTRUNE_HAVE_ICU
template <size_t N>
void runIcuCompact(benchmark::State& state, const std::array<Sample, N>& samples, int fractionDigits)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale("en"))
            .notation(icu::number::Notation::compactShort())
            .precision(icu::number::Precision::maxFraction(fractionDigits))
            .roundingMode(UNUM_ROUND_DOWN);
    for (const Sample& sample : samples) {
        const std::string text = utf8(formatter.formatInt(sample.value, status));
        if (U_FAILURE(status) || text != sample.text)
            state.SkipWithError(("wrong text " + text).c_str());
    }
    const uint64_t before = benchAllocations.load();
    size_t i = 0;
    for (auto _ : state) {
        icu::number::FormattedNumber number = formatter.formatInt(samples[i].value, status);
        benchmark::DoNotOptimize(number.toTempString(status).length());
        i = i + 1 == N ? 0 : i + 1;
    }
    state.counters["allocs/call"] = perCall(before, state);
}
#endif

void BM_ShortAmount(benchmark::State& state)
{
    const PCurrencyData& dollars = i18nFindCurrency(i18nLocaleIndependentCurrencies(), "USD", 0);
    runOurs(state, shortSamples, [&dollars](PString& out, int64_t value) {
        i18nFormatShortAmount(dollars, out, 0, value, 0, false, false, false);
    });
}
BENCHMARK(BM_ShortAmount);

#ifdef KESTRUNE_HAVE_ICU
void BM_IcuCompactShortAmount(benchmark::State& state)
{
    runIcuCompact(state, shortSamples, 1);
}
BENCHMARK(BM_IcuCompactShortAmount);
#endif

void BM_Scaled(benchmark::State& state)
{
    runOurs(state, scaledSamples, [](PString& out, int64_t value) {
        i18nFormatScaled(out, static_cast<uint64_t>(value), -1, false);
    });
}
BENCHMARK(BM_Scaled);

#ifdef KESTRUNE_HAVE_ICU
void BM_IcuCompactScaled(benchmark::State& state)
{
    runIcuCompact(state, scaledSamples, 2);
}
BENCHMARK(BM_IcuCompactScaled);
#endif
} // namespace
