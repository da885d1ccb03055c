#ifndef plib_pstring_h_included
#define plib_pstring_h_included

#include <compare>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"

// Zero-terminated 8-bit text on the C heap, managed by the same buffer rules as a block.
// A text of length L is held with sz = L + 1; sz 0 (no buffer) and sz 1 are both the empty text.
// The text has no encoding of its own; case operations touch only ASCII letters.
class PString
{
public:
    PString() = default;
    PString(const char* text);
    // At most maxLen characters of text, stopping early at a NUL.
    PString(const char* text, int maxLen);
    PString(const char* begin, const char* end);
    PString(const PString& other);
    PString(PString&& other) noexcept;
    ~PString();

    PString& operator=(const PString& other);
    PString& operator=(PString&& other) noexcept;
    PString& operator=(const char* text) { return assign(text); }

    // Never null: "" for a string without a buffer.
    const char* c_str() const { return p ? p : ""; }
    size_t length() const { return sz ? sz - 1 : 0; }
    bool isEmpty() const { return sz <= 1; }
    void clear();
    void swap(PString& other) noexcept;

    PString& assign(const char* text);
    PString& assign(const PString& other) { return assign(other.c_str()); }
    PString& assignN(const char* text, ptrdiff_t n);
    PString& append(const char* text);
    PString& append(const PString& other) { return append(other.c_str()); }
    PString& appendN(const char* text, ptrdiff_t n);
    PString& appendChar(char c);
    PString& appendInt(int32_t n);
    PString& appendUint(uint32_t n);
    PString& appendInt64(int64_t n);
    PString& appendUint64(uint64_t n);
    PString& appendHexInt(uint32_t n);
    PString& appendHexInt64(uint64_t n);
    // Takes over a block's bytes as the text (cut after its first NUL, terminated when needed);
    // the block is left empty.
    void moveFrom(_PBlock& block);
    void toUpper();
    void toLower();

    // Functions on plain zero-terminated texts.
    static const char* ltrim(const char* text);
    static const char* rtrim(const char* text);
    static bool startsWith(const char* text, const char* prefix, size_t n);
    static bool endsWith(const char* text, const char* suffix, size_t n);
    static int compareIgnoreCase(const char* a, const char* b);
    static int compareIgnoreCaseN(const char* a, const char* b, ptrdiff_t n);
    static const char* findIgnoreCase(const char* text, const char* what);
    static const char* findCharIgnoreCase(const char* text, char c);
    // '*' matches any run (also none), '?' any one character; at the end of the text the
    // pattern's remaining '*' and '?' are skipped. Letters compare without regard to case.
    static bool wildcardMatch(const char* pattern, const char* text);

    // Raw buffer, as blocks hand buffers over: p null without a buffer, sz bytes in use with the NUL,
    // reserved the capacity. Keep the invariants when touching these.
    char* p = nullptr;
    size_t sz = 0;
    size_t reserved = 0;

private:
    void _free() noexcept;
    char* _grow(size_t n);
    void _appendBytes(const char* text, size_t copied, size_t growBy);
    void _setFresh(const char* text, size_t copied, size_t capacity);
};

// Byte-wise equality of the texts (both empty forms are equal).
bool operator==(const PString& a, const PString& b);
bool operator==(const PString& a, const char* b);
// Byte-wise order of the texts (bytes compare unsigned), as strcmp orders them.
std::strong_ordering operator<=>(const PString& a, const PString& b);

// printf-style formatting into a new string; an empty result gives the empty string.
PString formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into s (assigned when the result is not empty; unchanged otherwise); returns s's text.
const char* formatStringV(PString& s, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

#endif
