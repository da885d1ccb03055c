#ifndef bench_benchallocations_h_included
#define bench_benchallocations_h_included

// Counts every heap allocation of the process (operator new ends in malloc) by interposing the C
// allocator; include it in exactly one source of a benchmark binary. The sanitizers bring their
// own allocator, so a sanitized build counts nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
#endif

inline std::atomic<uint64_t> benchAllocations{0};

#if !defined(__SANITIZE_ADDRESS__)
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
