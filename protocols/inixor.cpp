#include "protocols/inixor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pfopen.h"
#include "plib/pgzip.h"
#include "plib/pstream.h"
#include "plib/pstring.h"
#include "protocols/inixorsettings.h"

namespace {

constexpr size_t inflateStep = 1024;

// The size of an open file, or -1 when it is no regular file or does not tell its size.
long regularFileSize(FILE* f)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (fseek(f, 0, SEEK_END) != 0)
        return -1;
    long size = ftell(f);
    if (fseek(f, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// The bytes of a text as a block, without the terminating zero; the text is left empty.
PBlock takeBytes(PString& text)
{
    PBlock block;
    block.moveFrom(text);
    if (block.size() > 0)
        block.cut(block.size() - 1);
    return block;
}

// The bytes back as the text, zeros among them kept and the terminating zero added.
void giveBytes(PString& text, const _PBlock& block)
{
    PString bytes;
    if (block.size() > 0) {
        bytes.p = static_cast<char*>(
            PBufferRules::mallocOrThrow(block.size() + 1, "_PBlock::_realloc, number of bytes requested"));
        memcpy(bytes.p, block.ptr(), block.size());
        bytes.p[block.size()] = 0;
        bytes.sz = bytes.reserved = block.size() + 1;
    }
    text.swap(bytes);
}

// Runs a block operation over the bytes of a text.
template <class Operation>
void onTextBytes(PString& text, Operation operation)
{
    PBlock block = takeBytes(text);
    operation(block);
    giveBytes(text, block);
}

} // namespace

void XorIniFile::load(const char* path, const PStringEncoding* pathEncoding, bool checkSignature)
{
    PString text;
    if (!_readScrambled(text, path, pathEncoding))
        return;
    if (checkSignature)
        _checkSignature(text);
    loadFromBuffer(text.c_str(), text.length());
}

void XorIniFile::load(const char* path, const PStringEncoding* pathEncoding)
{
    load(path, pathEncoding, false);
}

bool XorIniFile::_readScrambled(PString& out, const char* path, const PStringEncoding* pathEncoding)
{
    FILE* f = plib_fopen(path, "rb", pathEncoding);
    if (!f)
        return false;
    long size = regularFileSize(f);
    if (size <= 0 || static_cast<uint64_t>(size) > XorIniSettings::maxSize()) {
        fclose(f);
        if (size < 0)
            throw PInternalError("XorIniFile: not a regular file");
        if (size == 0)
            throw PInternalError("XorIniFile: empty file");
        PString text("XorIniFile: file exceeds the limit of ");
        text.appendUint64(XorIniSettings::maxSize()).append(" bytes");
        throw PInternalError(text.c_str());
    }
    PBlock block(static_cast<size_t>(size));
    size_t got = fread(block.ptr(), 1, block.size(), f);
    fclose(f);
    if (got != block.size())
        throw PInternalError("XorIniFile: file read error");

    _descramble(block);
    _inflate(block);
    out.moveFrom(block);
    return !out.isEmpty();
}

void XorIniFile::_descramble(_PBlock& block)
{
    uint8_t key[XorIniSettings::keyLength];
    XorIniSettings::buildKey(key);
    uint8_t* p = block.ptr();
    for (size_t i = 0; i < block.size(); ++i)
        p[i] ^= key[i % XorIniSettings::keyLength];
}

void XorIniFile::_inflate(_PBlock& block)
{
    if (block.size() < 2 || block.ptr()[0] != 0x1F || block.ptr()[1] != 0x8B)
        throw PInternalError("XorIniFile: not a gzip stream");

    PMemInputStream in(block);
    PGzipReader reader(in);
    reader.setMaxOutput(XorIniSettings::maxSize());
    PBlock text;
    for (;;) {
        size_t before = text.size();
        size_t n = reader.read(text._realloc(inflateStep), inflateStep);
        text.cut(before + n);
        if (n == 0)
            break;
    }
    reader.close();
    block.moveFrom(text);
}

void XorIniFile::_deflate(_PBlock& block)
{
    PBlock packed;
    PMemOutputStream out(packed);
    PGzipWriter writer(out, -1);
    writer.write(block.ptr(), block.size());
    writer.close();
    block.moveFrom(packed);
}

void XorIniFile::_descramble(PString& text)
{
    onTextBytes(text, [](_PBlock& block) { _descramble(block); });
}

void XorIniFile::_inflate(PString& text)
{
    onTextBytes(text, [](_PBlock& block) { _inflate(block); });
}

void XorIniFile::_deflate(PString& text)
{
    onTextBytes(text, [](_PBlock& block) { _deflate(block); });
}
