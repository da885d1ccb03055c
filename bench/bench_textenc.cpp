// The client text encoding on 1 KB and 64 KB of Western and Cyrillic text: i18nToUtf8,
// i18nFromUtf8, ustring::appendDecoded (client text to 16-bit units) and i18nAppendUpper. Compared
// with what one would use instead: glibc iconv and ICU (ucnv_convert, ucnv_toUChars, u_strToUpper),
// with the single-byte code page of each script (1252, 1251) where the client text holds UTF-8
// after its marker. Every result is checked against the same text made by iconv before timing;
// allocations per call are counted.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

#if defined(KESTRUNE_HAVE_ICU) && __has_include(<unicode/ucnv.h>)
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#define KESTRUNE_BENCH_ICU 1
#endif

#include "bench/benchallocations.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/i18n/ustring.h"
#include "plib/pstring.h"

namespace
{
constexpr char clientMarker = '\x10';

// One iconv conversion of the whole input; empty on failure.
std::string iconvConvert(iconv_t cd, const std::string& in)
{
    std::string out(in.size() * 4 + 4, '\0');
    char* source = const_cast<char*>(in.data());
    size_t left = in.size();
    char* target = out.data();
    size_t room = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &source, &left, &target, &room) == static_cast<size_t>(-1))
        return {};
    out.resize(out.size() - room);
    return out;
}

std::string convert(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    std::string out = iconvConvert(cd, in);
    iconv_close(cd);
    return out;
}

// One text in every form the cases read or check.
struct Sample
{
    Sample(const char* sentence, const char* sentenceUpper, const char* codePage_, bool marked, size_t size)
        : codePage(codePage_)
    {
        while (utf8.size() < size)
        {
            utf8 += sentence;
            upperUtf8 += sentenceUpper;
        }
        bytes = convert(codePage, "UTF-8", utf8);
        client = marked ? clientMarker + utf8 : bytes;
        units = convert("UTF-16LE", "UTF-8", utf8);
        upperClient = marked ? clientMarker + upperUtf8 : convert(codePage, "UTF-8", upperUtf8);
        upperUnits = convert("UTF-16LE", "UTF-8", upperUtf8);
    }

    const char* codePage;
    std::string utf8, upperUtf8, bytes, client, units, upperClient, upperUnits;
};

const char* const western = "Voix ambigu\u00eb d'un c\u0153ur qui, au z\u00e9phyr, pr\u00e9f\u00e8re les jattes de kiwis. ";
const char* const westernUpper = "VOIX AMBIGU\u00cb D'UN C\u0152UR QUI, AU Z\u00c9PHYR, PR\u00c9F\u00c8RE LES JATTES DE KIWIS. ";
const char* const cyrillic = "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
                             "\u043c\u044f\u0433\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a, \u0434\u0430 "
                             "\u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e. ";
const char* const cyrillicUpper = "\u0421\u042a\u0415\u0428\u042c \u0416\u0415 \u0415\u0429\u0401 \u042d\u0422\u0418\u0425 "
                                  "\u041c\u042f\u0413\u041a\u0418\u0425 \u0411\u0423\u041b\u041e\u041a, \u0414\u0410 "
                                  "\u0412\u042b\u041f\u0415\u0419 \u0427\u0410\u042e. ";

const Sample& sample(bool cyrillicText, size_t size)
{
    static const Sample samples[] = {Sample(western, westernUpper, "CP1252", false, 1024),
                                     Sample(western, westernUpper, "CP1252", false, 65536),
                                     Sample(cyrillic, cyrillicUpper, "CP1251", true, 1024),
                                     Sample(cyrillic, cyrillicUpper, "CP1251", true, 65536)};
    return samples[(cyrillicText ? 2 : 0) + (size > 1024 ? 1 : 0)];
}

const Sample& sampleOf(const benchmark::State& state)
{
    return sample(state.range(0) != 0, static_cast<size_t>(state.range(1)));
}

std::string_view unitsOf(const ustring& text)
{
    return std::string_view(reinterpret_cast<const char*>(text.c_str()), text.length() * 2);
}

// Times call (which returns its result as bytes), after checking its result once.
template <class Call>
void measure(benchmark::State& state, const std::string& expected, Call call)
{
    if (call() != expected)
        state.SkipWithError("the result differs from the expected text");
    const uint64_t before = benchAllocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(benchAllocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
    // The same measure for every case: the text's UTF-8 size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleOf(state).utf8.size()));
}

void args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"cyrillic", "bytes"});
    for (int64_t script : {0, 1})
        for (int64_t size : {1024, 65536})
            b->Args({script, size});
}

void BM_I18nToUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    PString out;
    measure(state, s.utf8, [&] {
        out.clear();
        i18nToUtf8(out, s.client.c_str());
        return std::string_view(out.c_str(), out.length());
    });
}
BENCHMARK(BM_I18nToUtf8)->Apply(args);

void BM_I18nFromUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    PString out;
    measure(state, s.client, [&] {
        out.clear();
        i18nFromUtf8(out, s.utf8.c_str());
        return std::string_view(out.c_str(), out.length());
    });
}
BENCHMARK(BM_I18nFromUtf8)->Apply(args);

void BM_UstringAppendDecoded(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    ustring out;
    measure(state, s.units, [&] {
        out = ustring(); // a new text each call, as the PString cases clear theirs
        out.appendDecoded(s.client.c_str(), i18nClientEncoding);
        return unitsOf(out);
    });
}
BENCHMARK(BM_UstringAppendDecoded)->Apply(args);

void BM_I18nAppendUpper(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    PString out;
    measure(state, s.upperClient, [&] {
        out.clear();
        i18nAppendUpper(out, s.client.c_str());
        return std::string_view(out.c_str(), out.length());
    });
}
BENCHMARK(BM_I18nAppendUpper)->Apply(args);

// iconv with a descriptor opened once, into a buffer kept between calls.
void iconvCase(benchmark::State& state, const char* to, const char* from, const std::string& in,
               const std::string& expected)
{
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 4, '\0');
    measure(state, expected, [&] {
        char* source = const_cast<char*>(in.data());
        size_t left = in.size();
        char* target = out.data();
        size_t room = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &source, &left, &target, &room);
        return std::string_view(out.data(), out.size() - room);
    });
    iconv_close(cd);
}

void BM_IconvToUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    iconvCase(state, "UTF-8", s.codePage, s.bytes, s.utf8);
}
BENCHMARK(BM_IconvToUtf8)->Apply(args);

void BM_IconvFromUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    iconvCase(state, s.codePage, "UTF-8", s.utf8, s.bytes);
}
BENCHMARK(BM_IconvFromUtf8)->Apply(args);

void BM_IconvToUtf16(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    iconvCase(state, "UTF-16LE", s.codePage, s.bytes, s.units);
}
BENCHMARK(BM_IconvToUtf16)->Apply(args);

#ifdef KESTRUNE_BENCH_ICU
// ucnv_convert into a buffer kept between calls.
void icuConvertCase(benchmark::State& state, const char* to, const char* from, const std::string& in,
                    const std::string& expected)
{
    std::string out(in.size() * 4 + 4, '\0');
    measure(state, expected, [&] {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), in.data(),
                                       static_cast<int32_t>(in.size()), &status);
        return std::string_view(out.data(), U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
    });
}

void BM_IcuToUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    icuConvertCase(state, "UTF-8", s.codePage, s.bytes, s.utf8);
}
BENCHMARK(BM_IcuToUtf8)->Apply(args);

void BM_IcuFromUtf8(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    icuConvertCase(state, s.codePage, "UTF-8", s.utf8, s.bytes);
}
BENCHMARK(BM_IcuFromUtf8)->Apply(args);

// ucnv_toUChars with a converter opened once.
void BM_IcuToUChars(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(s.codePage, &status);
    std::u16string out(s.bytes.size() + 1, u'\0');
    measure(state, s.units, [&] {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), s.bytes.data(),
                                        static_cast<int32_t>(s.bytes.size()), &error);
        return std::string_view(reinterpret_cast<const char*>(out.data()), U_SUCCESS(error) ? n * 2u : 0);
    });
    ucnv_close(converter);
}
BENCHMARK(BM_IcuToUChars)->Apply(args);

// u_strToUpper on the 16-bit form (ICU's own form of the text).
void BM_IcuStrToUpper(benchmark::State& state)
{
    const Sample& s = sampleOf(state);
    const std::u16string in(reinterpret_cast<const char16_t*>(s.units.data()), s.units.size() / 2);
    std::u16string out(in.size() * 2 + 1, u'\0');
    measure(state, s.upperUnits, [&] {
        UErrorCode error = U_ZERO_ERROR;
        const int32_t n = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                       static_cast<int32_t>(in.size()), "", &error);
        return std::string_view(reinterpret_cast<const char*>(out.data()), U_SUCCESS(error) ? n * 2u : 0);
    });
}
BENCHMARK(BM_IcuStrToUpper)->Apply(args);
#endif
}
