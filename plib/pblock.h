#ifndef plib_pblock_h_included
#define plib_pblock_h_included

#include <cstddef>
#include <cstdint>

class PString;

// Buffer rules shared by every growable buffer of the base library (blocks, strings).
namespace PBufferRules
{
// Capacity for a buffer that must grow to hold newSize bytes: 64 up to 32 bytes, else twice the need.
size_t grownCapacity(size_t newSize);
// Whether a buffer of the given capacity may be kept for a need of n bytes on assignment:
// big enough and, above 64 bytes, not more than twice too large.
bool canReuse(size_t capacity, size_t n);
// realloc() that throws PSystemMemoryError(failText, n) and leaves ptr untouched on failure.
void* reallocOrThrow(void* ptr, size_t n, const char* failText);
// malloc() that throws PSystemMemoryError(failText, n) on failure; n must not be 0.
void* mallocOrThrow(size_t n, const char* failText);
}

// Growable byte block on the C heap. Its buffer may be handed to a PString or to any code that
// releases it with free(). A block is a plain value owned by one holder; it has no locking.
class _PBlock
{
public:
    _PBlock() = default;
    explicit _PBlock(size_t n);
    _PBlock(size_t n, size_t extra);
    _PBlock(const _PBlock& other);
    _PBlock(_PBlock&& other) noexcept;
    ~_PBlock();

    _PBlock& operator=(const _PBlock& other);
    _PBlock& operator=(_PBlock&& other) noexcept;

    uint8_t* ptr() { return p; }
    const uint8_t* ptr() const { return p; }
    size_t size() const { return sz; }
    size_t capacity() const { return cap; }

    // Sets the size to n; the old content is not kept when a fresh buffer is taken. n = 0 frees.
    uint8_t* alloc(size_t n);
    // Always takes a fresh buffer of n + extra bytes with size n.
    uint8_t* alloc(size_t n, size_t extra);
    // Appends n bytes of undefined value; returns a pointer to the first of them.
    uint8_t* _realloc(size_t n)
    {
        // Inline while the bytes fit: composing many small fields must not pay a call each.
        if (n <= cap - sz) {
            uint8_t* oldEnd = p + sz;
            sz += n;
            return oldEnd;
        }
        return _grow(n, false);
    }
    uint8_t* _reallocExact(size_t n);
    // Opens a gap of n bytes at pos (pos <= size); returns a pointer to the gap.
    uint8_t* _insert(size_t pos, size_t n);
    uint8_t* _insertExact(size_t pos, size_t n);
    void reserve(size_t n);
    void compact();
    // Takes over other's buffer and leaves other empty.
    void moveFrom(_PBlock& other) noexcept;
    // Takes over a string's buffer (size = the string's size, terminating NUL included).
    void moveFrom(PString& other) noexcept;
    // Cuts the size down to n (n <= size); the buffer stays.
    void cut(size_t n);
    void swap(_PBlock& other) noexcept;

private:
    void _free() noexcept;
    uint8_t* _grow(size_t n, bool exact);
    uint8_t* _open(size_t pos, size_t n, bool exact);

    uint8_t* p = nullptr;
    size_t sz = 0;
    size_t cap = 0;

    friend class PString;
};

// The owning public form of a block: destroying it frees the buffer.
class PBlock : public _PBlock
{
public:
    using _PBlock::_PBlock;
    PBlock() = default;
    PBlock(const _PBlock& other) : _PBlock(other) {}
};

#endif
