#ifndef rovazuz2a_tests_commlzhltestdata_h_included
#define rovazuz2a_tests_commlzhltestdata_h_included

#include <cstdint>
#include <random>
#include <vector>

// Incompressible bytes, the same for a seed on every run.
inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b)
        x = static_cast<uint8_t>(gen());
    return b;
}

#endif
