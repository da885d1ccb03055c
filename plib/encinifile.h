#ifndef plib_encinifile_h_included
#define plib_encinifile_h_included

#include <cstddef>

#include "plib/pinifile.h"

class PStringEncoding;

// The settings files' INI dialect (user.ini and the like): 8-bit text without includes or
// definitions; a section that appears again continues the first one of its name.
class EncIniFile : public _PIniSections
{
public:
    // pathEncoding: the text encoding the path is held in; null for a file-system path.
    // A file that does not open raises and leaves the sections as they were; a bad line raises and
    // keeps the sections read before it.
    void load(const char* path, const PStringEncoding* pathEncoding = nullptr);
    void loadFromBuffer(const void* data, size_t length);
    // Rewrites the file whole (see PIniText::writeFile).
    void save(const char* path, const PStringEncoding* pathEncoding = nullptr) const;

private:
    struct Reader;
};

#endif
