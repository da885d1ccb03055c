#ifndef plib_punistream_h_included
#define plib_punistream_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pstream.h"
#include "plib/pstringencoding.h"

class PString;
class PStreamEncoding;

// Decodes a byte stream in blocks. Neither the source nor the encoding is owned.
class PUniInputStreamFromStream : public PUniInputStream
{
public:
    // byteBufferSize must be at least 16.
    PUniInputStreamFromStream(PInputStream* source, const PStreamEncoding* encoding, int byteBufferSize,
                              int unitBufferSize);
    // May return fewer than n units before the end: it refills only when no decoded unit waits.
    // A sequence cut off by the end of the source is dropped without an error; a bad one raises
    // from the encoding.
    size_t read(uint16_t* buf, size_t n) override;

private:
    bool _refill();

    PInputStream* source;
    const PStreamEncoding* encoding;
    int byteBufferSize;
    int unitBufferSize;
    std::unique_ptr<char[]> bytes;
    const char* byteCursor;
    const char* byteEnd;
    std::unique_ptr<uint16_t[]> units;
    const uint16_t* unitCursor;
    const uint16_t* unitEnd;
};

// Reads the characters of an encoded zero-terminated text, which is not copied and must outlive
// the stream. A coding error raises PInternalError "Wrong string format", on that read and every
// later one.
class PUniInputStreamFromString : public PUniInputStream
{
public:
    PUniInputStreamFromString(const char* text, const PStringEncoding* encoding);
    size_t read(uint16_t* buf, size_t n) override;

private:
    const PStringEncoding* encoding;
    PStringEncoding::StringParser parser;
    bool failed = false; // a coding error was met: every later read raises again
};

// Reads a zero-terminated 16-bit text (not copied) up to its terminating zero.
class PUniInputStreamFromUniString : public PUniInputStream
{
public:
    explicit PUniInputStreamFromUniString(const uint16_t* text) : pos(text) {}
    size_t read(uint16_t* buf, size_t n) override;

private:
    const uint16_t* pos;
};

// Appends units to a PStringX (not owned); unit 0 adds nothing.
class PUniOutputStreamToPStringX : public PUniOutputStream
{
public:
    explicit PUniOutputStreamToPStringX(PString* target) : s(target) {}
    void write(const uint16_t* units, size_t n) override;

private:
    PString* s;
};

#endif
