#ifndef plib_patomic_h_included
#define plib_patomic_h_included

#include <atomic>
#include <cstdint>

// Statistics counters shared between threads without any other lock: plain 32-bit words changed
// only through these atomic read-modify-write operations, wrapping modulo 2^32. No ordering is
// implied beyond the word itself.

// Adds delta and returns the previous value.
inline uint32_t PAtomicAdd(uint32_t* counter, int32_t delta)
{
    return std::atomic_ref<uint32_t>(*counter).fetch_add(static_cast<uint32_t>(delta), std::memory_order_relaxed);
}

inline void PAtomicIncrement(uint32_t* counter)
{
    std::atomic_ref<uint32_t>(*counter).fetch_add(1, std::memory_order_relaxed);
}

#endif
