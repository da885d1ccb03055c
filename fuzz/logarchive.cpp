// user.ini text as the log archive copies it: the copy never keeps key PWD of section User, and
// of a file that reads it keeps every other entry.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/logfiles.h"
#include "plib/encinifile.h"

namespace
{
size_t entryCount(const EncIniFile& ini)
{
    size_t n = 0;
    for (const EncIniFile::Section& section : ini.sections)
        n += section.items.size();
    return n;
}

size_t passwordCount(const EncIniFile& ini)
{
    size_t n = 0;
    for (const EncIniFile::Section& section : ini.sections)
        if (PIniText::sameNameAscii(section.name.c_str(), "User"))
            for (const PNameValue& item : section.items)
                n += PIniText::sameNameAscii(item.name.c_str(), "PWD");
    return n;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzRun([&] {
        const std::string copy = LogFiles::userIniWithoutPassword(text.data(), text.size());
        EncIniFile original;
        original.loadFromBuffer(text.data(), text.size());
        EncIniFile kept;
        kept.loadFromBuffer(copy.data(), copy.size());
        if (passwordCount(kept) != 0 || entryCount(kept) + passwordCount(original) != entryCount(original))
            abort();
    });
    return 0;
}
