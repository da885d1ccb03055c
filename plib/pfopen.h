#ifndef plib_pfopen_h_included
#define plib_pfopen_h_included

#include <cstdio>

class PString;
class PStringEncoding;

// Opens a file with a C-library mode ("rb", "wt", "a", ...), always close-on-exec. With a
// pathEncoding the path is first converted to its file-system form; without one its bytes are used
// as they are. Null on any failure, errno telling why.
FILE* plib_fopen(const char* path, const char* mode, const PStringEncoding* pathEncoding = nullptr);

// The file-system form (UTF-8 bytes) of a path held in the given encoding. False, with out
// undefined, when the path does not decode or holds a character no file name can carry.
bool plib_pathToFileSystem(PString& out, const char* path, const PStringEncoding* encoding);

#endif
