// PStringX <-> UTF-8 conversion against the C library's iconv (CP1252 <-> UTF-8) on the same text.

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "plib/pstring.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"

namespace
{
// About 64 KiB of Windows-1252 text: mostly ASCII, with accented letters, the euro sign and
// typographic quotes as a European chat or table text has them.
std::string makeWin1252Text()
{
    static const char* const words[] = {"table", "caf\xE9", "\x80" "5", "m\xFC" "de", "\x93" "raise\x94", "all-in",
                                        "na\xEF" "ve", "\xC6" "sop", "fold", "Stra\xDF" "e"};
    std::string text;
    for (size_t i = 0; text.size() < 64 * 1024; ++i) {
        text += words[(i * 7) % std::size(words)];
        text += ' ';
    }
    return text;
}

const std::string& win1252Text()
{
    static const std::string text = makeWin1252Text();
    return text;
}

// The same text in UTF-8 (the PStringX UTF-8 form without its marker).
const std::string& utf8Text()
{
    static const std::string text = [] {
        PString s(win1252Text().c_str());
        PStringX::toUtf8Form(s);
        return std::string(s.c_str() + 1, s.length() - 1);
    }();
    return text;
}

class Iconv
{
public:
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in into out (sized generously by the caller); returns the bytes written.
    size_t convert(const std::string& in, std::vector<char>& out)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return 0;
        return out.size() - outLeft;
    }

private:
    iconv_t cd;
};

void PStringXWin1252ToUtf8(benchmark::State& state)
{
    const std::string& in = win1252Text();
    for (auto _ : state) {
        PString s(in.c_str());
        PStringX::toUtf8Form(s);
        benchmark::DoNotOptimize(s.p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(PStringXWin1252ToUtf8);

// iconv from one text to the other, checked once against the expected result.
void iconvBetween(benchmark::State& state, const char* to, const char* from, const std::string& in,
                  const std::string& expected)
{
    Iconv conv(to, from);
    if (!conv.ok()) {
        state.SkipWithError("no CP1252 converter");
        return;
    }
    std::vector<char> out(in.size() * 3 + 1);
    if (conv.convert(in, out) != expected.size() || memcmp(out.data(), expected.data(), expected.size()) != 0) {
        state.SkipWithError("iconv result differs from PStringX");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.convert(in, out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void IconvCp1252ToUtf8(benchmark::State& state)
{
    iconvBetween(state, "UTF-8", "CP1252", win1252Text(), utf8Text());
}
BENCHMARK(IconvCp1252ToUtf8);

// UTF-8 text taken into a PStringX character by character: it stays in the Windows-1252 form.
void Utf8ToPStringX(benchmark::State& state)
{
    const std::string& in = utf8Text();
    {
        PString check;
        const char* pos = in.c_str();
        for (int c; (c = PUtf8::nextChar(pos, nullptr)) > 0;)
            PStringX::appendChar(check, static_cast<uint16_t>(c));
        if (win1252Text() != check.c_str()) {
            state.SkipWithError("PStringX result differs from the source text");
            return;
        }
    }
    for (auto _ : state) {
        PString s;
        const char* pos = in.c_str();
        for (int c; (c = PUtf8::nextChar(pos, nullptr)) > 0;)
            PStringX::appendChar(s, static_cast<uint16_t>(c));
        benchmark::DoNotOptimize(s.p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Utf8ToPStringX);

void IconvUtf8ToCp1252(benchmark::State& state)
{
    iconvBetween(state, "CP1252", "UTF-8", utf8Text(), win1252Text());
}
BENCHMARK(IconvUtf8ToCp1252);
} // namespace
