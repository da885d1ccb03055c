// Writes the gperf input of the lookup benchmark's keys: each key with its index in the sorted list.
#include <cstdio>

#include "bench/benchi18nkeys.h"

int main()
{
    std::mt19937 rng(benchI18nSeed);
    const std::vector<std::string> names = benchI18nKeys(benchI18nKeyCount, rng);
    std::printf("%%language=C++\n%%define class-name BenchI18nGperf\n%%struct-type\n%%readonly-tables\n"
                "%%compare-strncmp\nstruct BenchI18nGperfKey { const char* name; unsigned index; };\n%%%%\n");
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("%s, %zu\n", names[i].c_str(), i);
    return 0;
}
