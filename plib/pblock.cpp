#include "plib/pblock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/pstring.h"

namespace
{
const char* const reallocText = "_PBlock::_realloc, number of bytes requested";

// a + b, or a memory failure for a sum that no buffer can hold.
size_t checkedSum(size_t a, size_t b, const char* failText)
{
    if (b > SIZE_MAX - a)
        throw PSystemMemoryError(failText, SIZE_MAX);
    return a + b;
}
}

namespace PBufferRules
{
size_t grownCapacity(size_t newSize)
{
    if (newSize <= 32)
        return 64;
    if (newSize > SIZE_MAX / 2)
        throw PSystemMemoryError(reallocText, SIZE_MAX);
    return newSize * 2;
}

bool canReuse(size_t capacity, size_t n)
{
    return capacity >= n && !(capacity > 64 && capacity / 2 > n);
}

void* reallocOrThrow(void* ptr, size_t n, const char* failText)
{
    void* q = realloc(ptr, n);
    if (!q)
        throw PSystemMemoryError(failText, n);
    return q;
}

void* mallocOrThrow(size_t n, const char* failText)
{
    void* q = malloc(n);
    if (!q)
        throw PSystemMemoryError(failText, n);
    return q;
}
}

using namespace PBufferRules;

_PBlock::_PBlock(size_t n)
{
    if (n == 0)
        return;
    p = static_cast<uint8_t*>(mallocOrThrow(n, "_PBlock::_alloc, number of bytes requested"));
    sz = cap = n;
}

_PBlock::_PBlock(size_t n, size_t extra)
{
    const char* failText = "_PBlock::_PBlock(2), number of bytes requested";
    size_t total = checkedSum(n, extra, failText);
    if (total == 0)
        return;
    p = static_cast<uint8_t*>(mallocOrThrow(total, failText));
    sz = n;
    cap = total;
}

_PBlock::_PBlock(const _PBlock& other)
{
    if (other.sz == 0)
        return;
    p = static_cast<uint8_t*>(mallocOrThrow(other.sz, "_PBlock::_PBlock( other ), number of bytes requested"));
    memcpy(p, other.p, other.sz);
    sz = cap = other.sz;
}

_PBlock::_PBlock(_PBlock&& other) noexcept
{
    moveFrom(other);
}

_PBlock::~_PBlock()
{
    free(p);
}

_PBlock& _PBlock::operator=(const _PBlock& other)
{
    if (&other == this)
        return *this;
    if (other.sz == 0) {
        _free();
        return *this;
    }
    if (!canReuse(cap, other.sz)) {
        _free();
        p = static_cast<uint8_t*>(mallocOrThrow(other.sz, "_PBlock::=, number of bytes requested"));
        cap = other.sz;
    }
    memcpy(p, other.p, other.sz);
    sz = other.sz;
    return *this;
}

_PBlock& _PBlock::operator=(_PBlock&& other) noexcept
{
    moveFrom(other);
    return *this;
}

void _PBlock::_free() noexcept
{
    free(p);
    p = nullptr;
    sz = cap = 0;
}

uint8_t* _PBlock::alloc(size_t n)
{
    if (n == 0) {
        _free();
        return nullptr;
    }
    if (!canReuse(cap, n)) {
        _free();
        p = static_cast<uint8_t*>(mallocOrThrow(n, "_PBlock::alloc, number of bytes requested"));
        cap = n;
    }
    sz = n;
    return p;
}

uint8_t* _PBlock::alloc(size_t n, size_t extra)
{
    const char* failText = "_PBlock::alloc(2), number of bytes requested";
    _free();
    size_t total = checkedSum(n, extra, failText);
    if (total == 0)
        return nullptr;
    p = static_cast<uint8_t*>(mallocOrThrow(total, failText));
    sz = n;
    cap = total;
    return p;
}

uint8_t* _PBlock::_grow(size_t n, bool exact)
{
    size_t newSize = checkedSum(sz, n, reallocText);
    if (newSize > cap) {
        size_t newCap = exact ? newSize : grownCapacity(newSize);
        p = static_cast<uint8_t*>(reallocOrThrow(p, newCap, reallocText));
        cap = newCap;
    }
    uint8_t* oldEnd = p + sz;
    sz = newSize;
    return oldEnd;
}

uint8_t* _PBlock::_reallocExact(size_t n)
{
    return _grow(n, true);
}

uint8_t* _PBlock::_open(size_t pos, size_t n, bool exact)
{
    PASSERT(pos <= sz);
    size_t oldSize = sz;
    _grow(n, exact);
    memmove(p + pos + n, p + pos, oldSize - pos);
    return p + pos;
}

uint8_t* _PBlock::_insert(size_t pos, size_t n)
{
    return _open(pos, n, false);
}

uint8_t* _PBlock::_insertExact(size_t pos, size_t n)
{
    return _open(pos, n, true);
}

void _PBlock::reserve(size_t n)
{
    if (cap >= n)
        return;
    p = static_cast<uint8_t*>(reallocOrThrow(p, n, reallocText));
    cap = n;
}

void _PBlock::compact()
{
    if (!p)
        return;
    if (sz == 0) {
        _free();
        return;
    }
    p = static_cast<uint8_t*>(reallocOrThrow(p, sz, reallocText));
    cap = sz;
}

void _PBlock::moveFrom(_PBlock& other) noexcept
{
    if (&other == this)
        return;
    free(p);
    p = other.p;
    sz = other.sz;
    cap = other.cap;
    other.p = nullptr;
    other.sz = other.cap = 0;
}

void _PBlock::moveFrom(PString& other) noexcept
{
    free(p);
    p = reinterpret_cast<uint8_t*>(other.p);
    sz = other.sz;
    cap = other.reserved;
    other.p = nullptr;
    other.sz = other.reserved = 0;
}

void _PBlock::cut(size_t n)
{
    PASSERT(n <= sz);
    sz = n;
}

void _PBlock::swap(_PBlock& other) noexcept
{
    std::swap(p, other.p);
    std::swap(sz, other.sz);
    std::swap(cap, other.cap);
}
