#include "plib/pgzip.h"

#include "plib/pzlib.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstream.h"

namespace
{
constexpr unsigned bufferSize = 16384;
// Magic, method 8, no flags, time 0, no extra flags, operating system 7.
const uint8_t memberHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07};

enum HeaderFlags : int
{
    flagHeaderCrc = 0x02,
    flagExtra = 0x04,
    flagName = 0x08,
    flagComment = 0x10,
    flagsReserved = 0xE0,
};
// The layer takes and returns int counts.
constexpr size_t maxChunk = INT_MAX;
}

// One gzip stream over a byte stream, reading ('r') or writing ('w') one or more members of raw
// deflate data. Codes are zlib's; -1 (Z_ERRNO) stands for a failed sink or source.
class _PGzipStream
{
public:
    // Mode letters: 'r' reading; 'w' or 'a' writing; a digit the level; 'f' filtered, 'h' Huffman
    // only; others ignored. Null when the mode or its stream is missing or zlib cannot be set up.
    static std::unique_ptr<_PGzipStream> open(POutputStream* sink, PInputStream* source, const char* mode);
    ~_PGzipStream() { release(); }

    // Bytes delivered, 0 at the end; -1 when a fault met earlier (or in this call, when it
    // delivered nothing) makes the data unusable.
    int read(uint8_t* buf, unsigned len);
    // Bytes that zlib took.
    int write(const uint8_t* data, unsigned len);
    // Completes a member being written and releases zlib: the last error when negative, else the
    // release result. Sink errors while the trailer is written pass through.
    int close();

private:
    enum class Header
    {
        none,
        member,
        corrupt,
    };

    _PGzipStream() = default;
    void fillInput();
    int getByte(bool& ranOut);
    void skip(unsigned n, bool& ranOut);
    void skipText(bool& ranOut);
    bool getLong(uint32_t& value);
    Header checkHeader();
    void endMember();
    int readTransparent(uint8_t* buf, unsigned len);
    bool writeOutput(unsigned n);
    void writeHeader();
    int finish();
    void writeTrailer();
    int release();

    z_stream zs = {};
    bool zlibReady = false;
    int lastError = Z_OK;
    bool endOfInput = false;
    POutputStream* sink = nullptr;
    PInputStream* source = nullptr;
    std::unique_ptr<uint8_t[]> inBuf;
    std::unique_ptr<uint8_t[]> outBuf;
    uLong crc = 0;
    bool transparent = false;
    char mode = 0;
};

std::unique_ptr<_PGzipStream> _PGzipStream::open(POutputStream* sink, PInputStream* source, const char* modeText)
{
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    char mode = 0;
    for (const char* p = modeText; *p; ++p) {
        if (*p == 'r')
            mode = 'r';
        else if (*p == 'w' || *p == 'a')
            mode = 'w';
        else if (*p >= '0' && *p <= '9')
            level = *p - '0';
        else if (*p == 'f')
            strategy = Z_FILTERED;
        else if (*p == 'h')
            strategy = Z_HUFFMAN_ONLY;
    }
    if ((mode == 'w' && !sink) || (mode == 'r' && !source) || mode == 0)
        return nullptr;

    std::unique_ptr<_PGzipStream> s(new (std::nothrow) _PGzipStream);
    if (!s)
        return nullptr;
    s->mode = mode;
    s->crc = crc32(0, nullptr, 0);
    if (mode == 'w') {
        s->sink = sink;
        s->outBuf.reset(new (std::nothrow) uint8_t[bufferSize]);
        if (!s->outBuf || deflateInit2_(&s->zs, level, Z_DEFLATED, -MAX_WBITS, 8, strategy, plibZlibVersion,
                                        sizeof(z_stream)) != Z_OK)
            return nullptr;
        s->zlibReady = true;
        s->zs.next_out = s->outBuf.get();
        s->zs.avail_out = bufferSize;
        s->writeHeader();
    } else {
        s->source = source;
        s->inBuf.reset(new (std::nothrow) uint8_t[bufferSize]);
        if (!s->inBuf || inflateInit2_(&s->zs, -MAX_WBITS, plibZlibVersion, sizeof(z_stream)) != Z_OK)
            return nullptr;
        s->zlibReady = true;
        s->zs.next_in = s->inBuf.get();
        if (s->checkHeader() == Header::none)
            s->transparent = true;
    }
    return s;
}

void _PGzipStream::fillInput()
{
    // Whatever zlib has not taken yet moves to the front.
    if (zs.avail_in > 0 && zs.next_in != inBuf.get())
        memmove(inBuf.get(), zs.next_in, zs.avail_in);
    zs.next_in = inBuf.get();
    size_t got = 0;
    try {
        got = source->read(inBuf.get() + zs.avail_in, bufferSize - zs.avail_in);
    } catch (const PError& e) {
        PLog("GZIP: error reading from stream: %s", e.message());
        lastError = Z_ERRNO;
    }
    if (got == 0)
        endOfInput = true;
    zs.avail_in += static_cast<uInt>(got);
}

int _PGzipStream::getByte(bool& ranOut)
{
    if (zs.avail_in == 0 && !endOfInput)
        fillInput();
    if (zs.avail_in == 0) {
        ranOut = true;
        return -1;
    }
    --zs.avail_in;
    return *zs.next_in++;
}

void _PGzipStream::skip(unsigned n, bool& ranOut)
{
    while (n-- > 0 && !ranOut)
        getByte(ranOut);
}

void _PGzipStream::skipText(bool& ranOut)
{
    while (getByte(ranOut) > 0) {
    }
}

bool _PGzipStream::getLong(uint32_t& value)
{
    bool ranOut = false;
    value = 0;
    for (int shift = 0; shift < 32 && !ranOut; shift += 8)
        value |= static_cast<uint32_t>(getByte(ranOut) & 0xFF) << shift;
    return !ranOut;
}

_PGzipStream::Header _PGzipStream::checkHeader()
{
    while (zs.avail_in < 2 && !endOfInput)
        fillInput();
    if (zs.avail_in < 2 || zs.next_in[0] != memberHeader[0] || zs.next_in[1] != memberHeader[1])
        return Header::none;
    zs.next_in += 2;
    zs.avail_in -= 2;

    bool ranOut = false;
    int method = getByte(ranOut);
    int flags = getByte(ranOut);
    if (method != Z_DEFLATED || (flags & flagsReserved) != 0) {
        lastError = Z_DATA_ERROR;
        return Header::corrupt;
    }
    skip(6, ranOut); // time, extra flags, operating system
    if (flags & flagExtra) {
        unsigned len = getByte(ranOut) & 0xFF;
        len |= (getByte(ranOut) & 0xFF) << 8;
        skip(len, ranOut);
    }
    if (flags & flagName)
        skipText(ranOut);
    if (flags & flagComment)
        skipText(ranOut);
    if (flags & flagHeaderCrc)
        skip(2, ranOut);
    lastError = ranOut ? Z_DATA_ERROR : Z_OK;
    return ranOut ? Header::corrupt : Header::member;
}

// After zlib met the end of a member's data: checks its trailer and goes on to a next member.
void _PGzipStream::endMember()
{
    uint32_t storedCrc;
    uint32_t storedLength;
    if (!getLong(storedCrc) || storedCrc != crc || !getLong(storedLength)) {
        lastError = Z_DATA_ERROR;
        return;
    }
    if (checkHeader() == Header::member) {
        inflateReset(&zs);
        crc = crc32(0, nullptr, 0);
    }
}

int _PGzipStream::read(uint8_t* buf, unsigned len)
{
    if (lastError == Z_STREAM_END)
        return 0;
    if (lastError == Z_DATA_ERROR || lastError == Z_ERRNO)
        return -1;
    if (transparent)
        return readTransparent(buf, len);

    zs.next_out = buf;
    zs.avail_out = len;
    const uint8_t* start = buf;
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0 && !endOfInput) {
            fillInput();
            if (lastError == Z_ERRNO)
                break;
        }
        lastError = inflate(&zs, Z_NO_FLUSH);
        // No input left and none to come: the member was cut short.
        if (lastError == Z_BUF_ERROR && endOfInput)
            lastError = Z_DATA_ERROR;
        if (lastError == Z_STREAM_END) {
            crc = crc32(crc, start, static_cast<uInt>(zs.next_out - start));
            start = zs.next_out;
            endMember();
        }
        if (lastError != Z_OK || endOfInput)
            break;
    }
    crc = crc32(crc, start, static_cast<uInt>(zs.next_out - start));
    int produced = static_cast<int>(len - zs.avail_out);
    zs.next_out = nullptr;
    zs.avail_out = 0;
    // A fault met by a call that delivers nothing must not read as the end of the data.
    return produced == 0 && lastError < 0 ? -1 : produced;
}

int _PGzipStream::readTransparent(uint8_t* buf, unsigned len)
{
    unsigned n = std::min(zs.avail_in, len);
    memcpy(buf, zs.next_in, n);
    zs.next_in += n;
    zs.avail_in -= n;
    if (n < len && !endOfInput) {
        try {
            n += static_cast<unsigned>(source->read(buf + n, len - n));
        } catch (const PError& e) {
            PLog("GZIP: error reading from stream: %s", e.message());
            lastError = Z_ERRNO;
        }
    }
    if (n > 0)
        return static_cast<int>(n);
    endOfInput = true;
    return lastError == Z_ERRNO ? -1 : 0;
}

bool _PGzipStream::writeOutput(unsigned n)
{
    try {
        sink->write(outBuf.get(), n);
    } catch (const PError& e) {
        PLog("GZIP: error writing to stream: %s", e.message());
        lastError = Z_ERRNO;
        return false;
    }
    zs.next_out = outBuf.get();
    zs.avail_out = bufferSize;
    return true;
}

void _PGzipStream::writeHeader()
{
    try {
        sink->write(memberHeader, sizeof(memberHeader));
    } catch (const PError& e) {
        PLog("GZIP: error writing to stream: %s", e.message());
        lastError = Z_ERRNO;
    }
}

int _PGzipStream::write(const uint8_t* data, unsigned len)
{
    zs.next_in = data;
    zs.avail_in = len;
    while (zs.avail_in > 0 && lastError == Z_OK) {
        if (zs.avail_out == 0 && !writeOutput(bufferSize))
            break;
        lastError = deflate(&zs, Z_NO_FLUSH);
    }
    crc = crc32(crc, data, len);
    int taken = static_cast<int>(len - zs.avail_in);
    // zlib must not keep the caller's pointer for the close.
    zs.next_in = nullptr;
    zs.avail_in = 0;
    return taken;
}

int _PGzipStream::finish()
{
    bool done = false;
    for (;;) {
        unsigned pending = bufferSize - zs.avail_out;
        if (pending > 0 && !writeOutput(pending))
            return Z_ERRNO;
        if (done)
            break;
        lastError = deflate(&zs, Z_FINISH);
        if (pending == 0 && lastError == Z_BUF_ERROR)
            lastError = Z_OK;
        done = zs.avail_out != 0 || lastError == Z_STREAM_END;
        if (lastError != Z_OK && lastError != Z_STREAM_END)
            break;
    }
    return lastError == Z_STREAM_END ? Z_OK : lastError;
}

void _PGzipStream::writeTrailer()
{
    const uint32_t values[2] = {static_cast<uint32_t>(crc), static_cast<uint32_t>(zs.total_in)};
    for (uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            uint8_t byte = static_cast<uint8_t>(value >> shift);
            sink->write(&byte, 1);
        }
    }
}

int _PGzipStream::close()
{
    // A member that already lost data is not completed.
    if (mode == 'w' && lastError >= 0 && finish() == Z_OK)
        writeTrailer();
    int released = release();
    return lastError < 0 ? lastError : released;
}

int _PGzipStream::release()
{
    int err = Z_OK;
    if (zlibReady)
        err = mode == 'w' ? deflateEnd(&zs) : inflateEnd(&zs);
    zlibReady = false;
    inBuf.reset();
    outBuf.reset();
    return err;
}

PGzipWriter::PGzipWriter(POutputStream& sink, int level)
{
    char mode[4] = "wb";
    if (level >= 0)
        mode[2] = static_cast<char>('0' + std::min(level, 9));
    stream = _PGzipStream::open(&sink, nullptr, mode);
    if (!stream)
        throw PInternalError("GZIP: Unable to open file");
}

PGzipWriter::~PGzipWriter()
{
    try {
        close();
    } catch (const PError& e) {
        PLog("Caught error in PGzipWriter::~PGzipWriter(): %s", e.message());
    }
}

void PGzipWriter::write(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    do {
        unsigned chunk = static_cast<unsigned>(std::min(length, maxChunk));
        if (!stream || stream->write(p, chunk) < static_cast<int>(chunk))
            throw PInternalError("GZIP: write error");
        p += chunk;
        length -= chunk;
    } while (length > 0);
}

void PGzipWriter::close()
{
    if (!stream)
        return;
    std::unique_ptr<_PGzipStream> s = std::move(stream);
    if (s->close() < 0)
        throw PInternalError("GZIP: write error");
}

PGzipReader::PGzipReader(PInputStream& source)
{
    stream = _PGzipStream::open(nullptr, &source, "rb");
    if (!stream)
        throw PInternalError("GZIP: Unable to open file");
}

PGzipReader::~PGzipReader()
{
    close();
}

size_t PGzipReader::read(void* buffer, size_t length)
{
    int n = stream ? stream->read(static_cast<uint8_t*>(buffer), static_cast<unsigned>(std::min(length, maxChunk)))
                   : -1;
    if (n < 0)
        throw PInternalError("GZIP: read error");
    delivered += static_cast<unsigned>(n);
    if (delivered > maxOutput) {
        char text[96];
        snprintf(text, sizeof(text), "GZIP: output exceeds the limit of %llu bytes",
                 static_cast<unsigned long long>(maxOutput));
        throw PParserError(text);
    }
    return static_cast<size_t>(n);
}

void PGzipReader::close()
{
    if (stream)
        stream->close();
    stream.reset();
}
