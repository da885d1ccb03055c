#ifndef plib_pinifileex_h_included
#define plib_pinifileex_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plib/pinitext.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"

class PInputStream;
class PStreamEncoding;
class PUniInputStream;
class PUniOutputStream;

// INI file of Unicode text: Windows-1252, or UTF-8 after a byte-order mark. Names and values are
// held in the file's own encoding (by default PStringX) and compared by that encoding's rules.
// No includes, no definitions; repeated sections stay apart. Not locked: one thread at a time.
class PIniFileEx
{
public:
    struct Section : public PIniText::SectionOps<Section>
    {
        PIniFileEx* owner = nullptr; // the file whose encoding compares the names
        PString name;
        std::vector<PNameValue> items;

        // By the owner's rules; ASCII letter case ignored for a section of no file.
        bool sameName(const char* a, const char* b) const;
    };

    std::vector<Section> sections;
    std::unique_ptr<PStringEncoding> encoding;

    // The encoding is a PStringEncodingPStringX with no flags and no default character.
    PIniFileEx();
    // The copy gets a clone of the encoding and owns its copied sections.
    PIniFileEx(const PIniFileEx& other);
    PIniFileEx& operator=(const PIniFileEx& other);
    ~PIniFileEx();

    // Pointers stay valid until sections are added or removed.
    Section* getSection(const char* name);
    const Section* getSection(const char* name) const;
    Section* getOrCreateSection(const char* name);
    void eraseSection(const char* name);
    // The first section of that name becomes a copy of the argument (now owned by this file);
    // without one a copy is appended.
    void setSection(const Section& section);

    // Reads a file, UTF-8 when it starts with EF BB BF, else Windows-1252. A file that does not
    // open raises and leaves the sections as they were; a bad line raises and keeps the sections
    // read before it.
    void load(const char* path);
    void loadFromStream(PInputStream* source, PStreamEncoding* sourceEncoding);
    void read(PUniInputStream* stream);
    void write(PUniOutputStream* stream) const;
    // Rewrites the file whole (see PIniText::writeFile): Windows-1252 when every character fits,
    // otherwise UTF-8 after a byte-order mark.
    void save(const char* path) const;

private:
    bool _sameName(const char* a, const char* b) const;
    auto _names() const
    {
        return [this](const char* a, const char* b) { return _sameName(a, b); };
    }
    void _adopt();
    struct Reader;
};

#endif
