#ifndef plib_pinitext_h_included
#define plib_pinitext_h_included

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plib/pstring.h"

class PStringEncoding;

// One INI entry: name and value exactly as the file holds them.
struct PNameValue
{
    PString name;
    PString value;

    PNameValue() = default;
    PNameValue(const char* name_, const char* value_) : name(name_), value(value_) {}
};

// What the INI dialects share: number reading, lookups over sections and entries (each dialect
// brings its own name comparison, a strcmp-like callable), line splitting and saving.
namespace PIniText
{
// After a leading 'x' the rest in base 16, otherwise the whole text in base 10 (strtol rules).
int intValue(const char* value);
// White space, an optional '-', decimal digits; wraps silently in 64 bits.
int64_t int64Value(const char* value);

// Names of the 8-bit dialects match ignoring ASCII letter case.
inline bool sameNameAscii(const char* a, const char* b)
{
    return PString::compareIgnoreCase(a, b) == 0;
}

// "<dialect>: Error in line #<lineNo>"
[[noreturn]] void throwLineError(const char* dialect, int lineNo);
// "Unable to open ini file '<path>' for writing"
[[noreturn]] void throwWriteOpenError(const char* path);

// Rewrites the file at fsPath with data: a temporary file in the same folder receives the bytes,
// is flushed to disk and renamed over the old file, so a failed write never leaves half a file.
// An existing file keeps its permissions; a new one is private to the user. path is the name the
// caller was given, for the messages: "Unable to open ini file '<path>' for writing" when the
// temporary file can't be made, a PSystemError "Unable to write ini file '<path>'" when writing,
// flushing or renaming fails (the old file is then left as it was).
void writeFile(const char* path, const char* fsPath, const void* data, size_t n);

// Appends "[name]\n", "name=value\n" for every entry and one empty line.
void appendSection(PString& out, const char* name, const std::vector<PNameValue>& items);

// One line of 8-bit text with spaces and tabs trimmed from both ends.
struct Line
{
    const char* begin;
    const char* end;

    explicit Line(const char* text);
    size_t length() const { return static_cast<size_t>(end - begin); }
    // Empty, or '#' or ';' first.
    bool isComment() const;
    // '[' first and ']' last; sectionName() is what stands between them.
    bool isSection() const;
    PString sectionName() const { return PString(begin + 1, end - 1); }
    // The first '=', or null.
    const char* findEquals() const;
};

struct FileCloser
{
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens path for reading (pathEncoding as for plib_fopen); a file that does not open raises
// "Unable to open ini file '<shownPath>'".
FilePtr openFile(const char* path, const char* shownPath, const PStringEncoding* pathEncoding = nullptr);

// Cuts a stream of bytes or 16-bit units into lines: 0 and CR are dropped, LF ends a line (empty
// lines count), and finish() hands on a last line that has no LF unless it is empty. Lines are
// numbered from 1. LineText is std::string or std::vector<uint16_t>.
template<class LineText>
class LineSplitter
{
public:
    template<class Parse>
    void put(unsigned c, Parse& parse)
    {
        if (c == 0 || c == '\r')
            return;
        if (c != '\n') {
            line.push_back(static_cast<typename LineText::value_type>(c));
            return;
        }
        parse(line, ++lineNo);
        line.clear();
    }
    template<class Parse>
    void finish(Parse& parse)
    {
        if (!line.empty())
            parse(line, ++lineNo);
    }

private:
    LineText line;
    int lineNo = 0;
};

// Splits the bytes of a buffer or of an open file into lines for parse(const std::string&, int).
template<class Parse>
void splitBuffer(const void* data, size_t n, Parse& parse)
{
    LineSplitter<std::string> splitter;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        splitter.put(bytes[i], parse);
    splitter.finish(parse);
}

template<class Parse>
void splitFile(FILE* f, Parse& parse)
{
    LineSplitter<std::string> splitter;
    std::vector<unsigned char> chunk(4096); // on the heap: includes nest this
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), f)) > 0) {
        for (size_t i = 0; i < got; ++i)
            splitter.put(chunk[i], parse);
    }
    splitter.finish(parse);
}

// Lookups shared by the dialects; same(a, b) is true when two names match.
template<class Same>
const PNameValue* findItem(const std::vector<PNameValue>& items, const char* name, Same same)
{
    for (const PNameValue& nv : items) {
        if (same(nv.name.c_str(), name))
            return &nv;
    }
    return nullptr;
}

template<class Same>
void setItem(std::vector<PNameValue>& items, const char* name, const char* value, Same same)
{
    const PNameValue* found = findItem(items, name, same);
    if (found)
        const_cast<PNameValue*>(found)->value.assign(value);
    else
        items.emplace_back(name, value);
}

template<class Same>
void eraseItems(std::vector<PNameValue>& items, const char* name, Same same)
{
    std::erase_if(items, [&](const PNameValue& nv) { return same(nv.name.c_str(), name); });
}

// Entry lookups for a section type with the field `items` and the operation
// `bool sameName(const char* a, const char* b) const` that tells whether two names match.
template<class Section>
class SectionOps
{
public:
    // Value of the first entry of that name; null when none.
    const char* getValue(const char* name) const
    {
        const PNameValue* nv = findItem(self().items, name, sameName());
        return nv ? nv->value.c_str() : nullptr;
    }
    // 'x' first: the rest in base 16; otherwise base 10 (strtol); defaultValue when absent.
    int getIntValue(const char* name, int defaultValue) const
    {
        const char* value = getValue(name);
        return value ? intValue(value) : defaultValue;
    }
    int64_t getInt64Value(const char* name, int64_t defaultValue) const
    {
        const char* value = getValue(name);
        return value ? int64Value(value) : defaultValue;
    }
    // Replaces the value of the first entry of that name, or appends an entry.
    void setValue(const char* name, const char* value)
    {
        setItem(static_cast<Section&>(*this).items, name, value, sameName());
    }
    // Removes every entry of that name.
    void eraseValue(const char* name) { eraseItems(static_cast<Section&>(*this).items, name, sameName()); }

private:
    const Section& self() const { return static_cast<const Section&>(*this); }
    auto sameName() const
    {
        return [this](const char* a, const char* b) { return self().sameName(a, b); };
    }
};

template<class Section, class Same>
Section* findSection(std::vector<Section>& sections, const char* name, Same same)
{
    for (Section& s : sections) {
        if (same(s.name.c_str(), name))
            return &s;
    }
    return nullptr;
}

template<class Section, class Same>
void eraseSections(std::vector<Section>& sections, const char* name, Same same)
{
    std::erase_if(sections, [&](const Section& s) { return same(s.name.c_str(), name); });
}

// The first section of that name, or a new one of that name appended.
template<class Section, class Same>
Section& findOrAppendSection(std::vector<Section>& sections, const char* name, Same same)
{
    Section* existing = findSection(sections, name, same);
    if (existing)
        return *existing;
    Section& added = sections.emplace_back();
    added.name.assign(name);
    return added;
}

// The first section of the argument's name becomes a copy of it, or a copy is appended; returns
// the section that holds the copy.
template<class Section, class Same>
Section& copySection(std::vector<Section>& sections, const Section& section, Same same)
{
    Section* existing = findSection(sections, section.name.c_str(), same);
    if (!existing) {
        sections.push_back(section);
        return sections.back();
    }
    if (existing != &section)
        *existing = section;
    return *existing;
}
}

#endif
