#ifndef protocols_inixor_h_included
#define protocols_inixor_h_included

#include "plib/encinifile.h"

class PString;
class PStringEncoding;
class _PBlock;

// A scrambled INI file: gzip-compressed text whose bytes are XOR-ed with the key of
// XorIniSettings, parsed by the EncIniFile rules. A signed file's text starts with a line holding
// the Base64 RSA signature (optionally after one '#') over every byte after that line.
// Files that come from the operator (update.ini, packages.ini, themes.ini, gx.ini, fonts/subst.ini,
// the bitmap-font definitions) are loaded with checkSignature on.
// To write a file: text (signature line first when signed), _deflate, _descramble, write the bytes.
class XorIniFile : public EncIniFile
{
public:
    // Replaces the sections by the file's. A file that does not open changes nothing, and so does one
    // whose text is empty. With checkSignature a missing or wrong signature raises PInternalError
    // "CommSSLVerify: verify failed" and leaves the sections as they were.
    void load(const char* path, const PStringEncoding* pathEncoding, bool checkSignature);
    void load(const char* path, const PStringEncoding* pathEncoding);

    // Reads, descrambles and inflates the whole file into out; false when the file does not open,
    // otherwise whether the text is not empty. An empty, unreadable or oversized file raises
    // PInternalError "XorIniFile: ..." naming the fault.
    static bool _readScrambled(PString& out, const char* path, const PStringEncoding* pathEncoding);
    // XOR with the key over the whole block, in place; applying it twice restores the block.
    static void _descramble(_PBlock& block);
    // Replaces a gzip stream (all its members) by its bytes; not a gzip stream: PInternalError
    // "XorIniFile: not a gzip stream"; damaged data: the gzip reader's errors.
    static void _inflate(_PBlock& block);
    // Replaces the bytes by a gzip stream of them at the default level.
    static void _deflate(_PBlock& block);
    // The same three over the bytes of a text (its terminating zero left out). A text may hold zeros
    // among its bytes (a gzip stream does): its length counts them, and they are kept.
    static void _descramble(PString& text);
    static void _inflate(PString& text);
    static void _deflate(PString& text);
    // Verifies the signature line against the rest of the text with CommSSLKeys' "signedinikey" and
    // removes the line and its line feed; raises on any failure.
    static void _checkSignature(PString& text);
};

#endif
