#ifndef gui_i18n_ustring_h_included
#define gui_i18n_ustring_h_included

#include <cstddef>
#include <cstdint>

#include "plib/punistring.h"

class PStringEncoding;

// The client's 16-bit text: a PUniString with the editing operations the dialogs need, and no data
// of its own (a ustring& is a PUniString&). Counts take npos for "up to the 0 unit"; a 0 unit ends
// a counted copy. The Ascii forms widen byte b to unit b (0x80 to 0xFF give U+0080 to U+00FF).
class ustring : public PUniString
{
public:
    static constexpr uint64_t npos = UINT64_MAX;

    using PUniString::PUniString;

    // Units in the text (the terminator not counted).
    size_t length() const { return size() ? size() / 2 - 1 : 0; }
    // The unit at index; the index equal to the length gives the 0. Assertion of gui/ustring above.
    uint16_t operator[](size_t index) const;

    ustring& assign(const uint16_t* units, uint64_t count = npos);
    ustring& assignAscii(const char* bytes, uint64_t count = npos);
    // Empties the string and appends the decoded text (null encoding: the client text encoding).
    uint32_t assignText(const char* text, const PStringEncoding* encoding = nullptr);
    ustring& append(const uint16_t* units, uint64_t count = npos);
    ustring& appendAscii(const char* bytes, uint64_t count = npos);
    // Every character the encoding's parser reads, one unit each; bad sequences are skipped.
    ustring& appendDecoded(const char* text, const PStringEncoding& encoding);
    ustring& insert(uint64_t position, const uint16_t* units, uint64_t count = npos);
    ustring& insertAscii(uint64_t position, const char* bytes, uint64_t count = npos);

    void truncate(uint64_t index);
    void erase(uint64_t start, uint64_t count);
    uint16_t* reverse();
    uint16_t* newlinesToSpaces();
    // Blanks here: tab, line feed, carriage return, space.
    void trimLeft();
    void trimRight();
    void replaceChar(uint16_t from, uint16_t to, uint64_t start = 0);
    void replaceAll(const uint16_t* from, const uint16_t* to, uint64_t start = 0);
    void removeChar(uint16_t c, uint64_t start = 0);
    void removeAnyOf(const uint16_t* set, uint64_t start = 0);
    void removeAnyOfAscii(const char* set, uint64_t start = 0);
    void keepOnly(const uint16_t* set, uint64_t start = 0);
    // The new size in bytes.
    uint64_t keepOnlyAscii(const char* set, uint64_t start = 0);
    void swap(ustring& other) noexcept;

private:
    uint16_t* _data();
    void _setLength(size_t units);
    template <class Keep>
    void _keepIf(uint64_t start, Keep keep);
};

#endif
