#ifndef bench_benchallocations_h_included
#define bench_benchallocations_h_included

// Counts every allocation of the process by interposing the C allocator, which operator new ends
// in too (and which the base library's texts, blocks and bodies use directly). The sanitizers
// bring their own allocator, so a sanitized build counts nothing. Include in one source per binary.
#include <atomic>
#include <cstddef>
#include <cstdint>

inline std::atomic<uint64_t> benchAllocations{0};

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

extern "C" void* malloc(size_t n)
{
    benchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t count, size_t n)
{
    benchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}
extern "C" void* realloc(void* p, size_t n)
{
    benchAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
#endif

#endif
