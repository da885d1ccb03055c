#ifndef plib_pinifile_h_included
#define plib_pinifile_h_included

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plib/pinitext.h"
#include "plib/pstring.h"

// Sections of an 8-bit INI file (PIniFile, EncIniFile and the scrambled files built on EncIniFile):
// kept in file order, duplicates allowed, names compared ignoring ASCII case, the first match wins.
// Names and values are the file's bytes, unconverted. Not locked: one thread at a time.
class _PIniSections
{
public:
    struct Section : public PIniText::SectionOps<Section>
    {
        PString name; // as written between the brackets; empty for entries before the first section
        std::vector<PNameValue> items;
        std::vector<PNameValue> defines; // '&NAME&' definitions, name with both ampersands (PIniFile)

        // Value of the first definition whose stored name (ampersands included) equals name exactly.
        const char* getDefine(const char* name) const;
        bool sameName(const char* a, const char* b) const { return PIniText::sameNameAscii(a, b); }
    };

    std::vector<Section> sections;

    // Pointers stay valid until sections are added or removed.
    Section* getSection(const char* name);
    const Section* getSection(const char* name) const;
    Section* getOrCreateSection(const char* name);
    void eraseSection(const char* name);
    // The first section of that name becomes a copy of the argument; without one a copy is appended.
    void setSection(const Section& section);
    // Appends the text that save writes: "[name]", the entries, an empty line after each section.
    void toString(PString& out) const;
};

// INI file with include lines ('@name', resolved against the folder of the file last loaded) and
// per-section definitions ('&NAME&=value') substituted into the values of later lines.
class PIniFile : public _PIniSections
{
public:
    // Nested includes deeper than this are taken for an include loop and refused.
    static constexpr int maxIncludeDepth = 32;

    PString baseDir; // folder of the file last loaded, with its trailing separator

    // Sets baseDir and replaces all sections with the file's; a file that does not open raises and
    // leaves the sections as they were. A bad line raises and keeps the sections read before it.
    void load(const char* path);
    void loadFromBuffer(const void* data, size_t length);
    // Rewrites the file whole (see PIniText::writeFile); definitions are not written.
    void save(const char* path) const;

private:
    struct Reader;
};

#endif
