#include "plib/pfopen.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "plib/pstring.h"
#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

bool plib_pathToFileSystem(PString& out, const char* path, const PStringEncoding* encoding)
{
    PStringEncoding::StringParser parser;
    encoding->_createParser(parser);
    parser->init(path, path + strlen(path));
    out.clear();
    for (;;) {
        int c = parser->nextChar();
        if (c == 0)
            return true;
        // A path cut at a coding error, or a character cut to 16 bits, would name another file.
        if (c < 0 || c > 0x10FFFF)
            return false;
        PUtf8::appendChar(out, static_cast<uint32_t>(c));
    }
}

FILE* plib_fopen(const char* path, const char* mode, const PStringEncoding* pathEncoding)
{
    PString fsPath;
    if (pathEncoding) {
        if (!plib_pathToFileSystem(fsPath, path, pathEncoding)) {
            errno = EINVAL;
            return nullptr;
        }
        path = fsPath.c_str();
    }
    // "e" opens with O_CLOEXEC, so no child started meanwhile by another thread inherits the file.
    std::string cloexecMode(mode);
    cloexecMode += 'e';
    return fopen(path, cloexecMode.c_str());
}
