// The SGML tokenizer over a 100 KB dialog-like template dense with character references, against
// the floor every markup reader pays: one PUniReader::getChar pass over the same text. Reports the
// input rate and the heap allocations per tag; both runs check what they counted.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/benchallocations.h"

#include "plib/pstringencoding.h"
#include "plib/punireader.h"
#include "plib/punistream.h"
#include "rovazuz2a/commsgmlparser.h"

namespace
{
const char* const rowTemplate =
    "<tr class=\"row\"><td align=left width=120>&nbsp;Table &amp; stakes&nbsp;</td>"
    "<td><input type=checkbox name=\"opt%d\" checked> Show &lt;all&gt; &quot;seats&quot; &#169; &#x2014;</td>"
    "<!-- hint -->\n<td title='Buy-in &amp; limits'>&copy; &reg; text &apos;%d&apos;</td></tr>\n";

struct Template
{
    std::vector<uint16_t> units; // zero-terminated
    int tags = 0;
};

const Template& dialogTemplate()
{
    static const Template t = [] {
        Template made;
        std::string text = "<html><body><table>\n";
        int row = 0;
        while (text.size() < 100 * 1024) {
            char line[512];
            std::snprintf(line, sizeof line, rowTemplate, row, row);
            text += line;
            ++row;
        }
        text += "</table></body></html>\n";
        made.units.assign(text.begin(), text.end());
        made.units.push_back(0);
        made.tags = 3 + row * 9 + 3;
        return made;
    }();
    return t;
}

class CountingParser : public CommSgmlParser
{
public:
    explicit CountingParser(const PStringEncoding* enc) : CommSgmlParser(enc, 1, nullptr) {}
    int tags = 0;
    size_t textUnits = 0;

protected:
    void processUnicodeText(const uint16_t* begin, const uint16_t* end) override
    {
        textUnits += static_cast<size_t>(end - begin);
    }
    void processTag(const char*, AttributeList*) override { ++tags; }
};

void BM_SgmlTokenizer(benchmark::State& state)
{
    const Template& t = dialogTemplate();
    const PStringEncodingAscii ascii;
    uint64_t allocated = 0;
    for (auto _ : state) {
        PUniInputStreamFromUniString stream(t.units.data());
        CountingParser parser(&ascii);
        const uint64_t before = benchAllocations.load(std::memory_order_relaxed);
        parser.parse(stream);
        allocated += benchAllocations.load(std::memory_order_relaxed) - before;
        if (parser.tags != t.tags) {
            state.SkipWithError("tag count differs from the template's");
            return;
        }
        benchmark::DoNotOptimize(parser.textUnits);
    }
    const int64_t bytes = static_cast<int64_t>(t.units.size() - 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["allocs_per_tag"] =
        static_cast<double>(allocated) / (static_cast<double>(state.iterations()) * t.tags);
}

void BM_UniReaderPass(benchmark::State& state)
{
    const Template& t = dialogTemplate();
    for (auto _ : state) {
        PUniInputStreamFromUniString stream(t.units.data());
        PUniReader reader(&stream);
        size_t n = 0;
        int lt = 0;
        for (int c; (c = reader.getChar()) >= 0; ++n)
            lt += c == '<';
        if (n != t.units.size() - 1 || lt == 0) {
            state.SkipWithError("the pass did not read the whole text");
            return;
        }
        benchmark::DoNotOptimize(lt);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.units.size() - 1));
}
}

BENCHMARK(BM_SgmlTokenizer);
BENCHMARK(BM_UniReaderPass);
