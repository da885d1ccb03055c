#ifndef plib_punistring_h_included
#define plib_punistring_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"

// Zero-terminated UTF-16 text in a block: n units of text take 2n + 2 bytes with the terminator.
// Size 0 (no buffer) and a block holding only the terminator are both the empty text; units after
// the first zero unit are never looked at. Units are taken one by one: surrogates are not paired.
class PUniString
{
public:
    PUniString() = default;
    // Null or empty: no buffer; else exactly the text and its terminator.
    PUniString(const uint16_t* text);
    // At most n units, stopping at a zero unit, in a block of 2n + 2 bytes (null or n <= 0: no buffer).
    PUniString(const uint16_t* text, int n);
    // The units from begin up to end or a zero unit.
    PUniString(const uint16_t* begin, const uint16_t* end);

    // Never null: an empty text for a block without a buffer.
    const uint16_t* c_str() const;
    // Bytes in use, terminator included.
    size_t size() const { return b.size(); }
    bool isEmpty() const { return b.size() <= 2; }
    _PBlock& block() { return b; }
    const _PBlock& block() const { return b; }

    // Null or empty releases the buffer.
    PUniString& assignText(const uint16_t* text);
    PUniString& assignN(const uint16_t* text, int n);
    // A zero unit is ignored.
    PUniString& appendUnit(uint16_t unit);
    // Null or empty is ignored.
    PUniString& appendText(const uint16_t* text);
    // At most n units, stopping at a zero unit; the block grows by 2n bytes and may keep spare ones.
    PUniString& appendN(const uint16_t* text, int n);
    // Simple case mapping of every unit (PUnicode).
    void toUpper();
    void toLower();

    // Functions on zero-terminated unit arrays (never null).
    static size_t length(const uint16_t* text);
    // First unit that is neither a space nor a tab.
    static const uint16_t* skipBlanks(const uint16_t* text);
    // Just past the last unit that is neither a space nor a tab; the start for an all-blank text.
    static const uint16_t* trimmedEnd(const uint16_t* text);
    // The difference of the first two units that differ, as unsigned 16-bit values; 0 when equal.
    static int compare(const uint16_t* a, const uint16_t* b);
    static int compareN(const uint16_t* a, const uint16_t* b, size_t n);
    // As compare, after mapping both units to upper case; 0 for n <= 0.
    static int compareIgnoreCase(const uint16_t* a, const uint16_t* b);
    static int compareNIgnoreCase(const uint16_t* a, const uint16_t* b, int n);
    // The text has at least n units and its first (last) n equal those of the prefix (suffix).
    static bool startsWith(const uint16_t* text, const uint16_t* prefix, size_t n);
    static bool endsWith(const uint16_t* text, const uint16_t* suffix, size_t n);

private:
    uint16_t* _units() { return reinterpret_cast<uint16_t*>(b.ptr()); }
    bool _holds(const uint16_t* text) const;
    void _fill(const uint16_t* text, size_t n);
    void _append(const uint16_t* text, size_t n);
    void _mapUnits(uint16_t (*map)(uint16_t));

    _PBlock b;
};

#endif
