#include "plib/punistream.h"

#include <algorithm>
#include <cstring>

#include "plib/perror.h"
#include "plib/pstreamencoding.h"
#include "plib/pstringx.h"

PUniInputStreamFromStream::PUniInputStreamFromStream(PInputStream* source_, const PStreamEncoding* encoding_,
                                                     int byteBufferSize_, int unitBufferSize_)
    : source(source_), encoding(encoding_), byteBufferSize(byteBufferSize_), unitBufferSize(unitBufferSize_)
{
    PASSERT(byteBufferSize >= 16);
    PASSERT(unitBufferSize >= 1);
    bytes.reset(new char[byteBufferSize]);
    units.reset(new uint16_t[unitBufferSize]);
    byteCursor = byteEnd = bytes.get();
    unitCursor = unitEnd = units.get();
}

// Fills the unit buffer; false at the end of the stream.
bool PUniInputStreamFromStream::_refill()
{
    for (;;) {
        // Bytes not yet decoded (say the start of a sequence cut by the last read) move to the front.
        size_t kept = byteEnd - byteCursor;
        memmove(bytes.get(), byteCursor, kept);
        byteCursor = bytes.get();
        byteEnd = byteCursor + kept;
        size_t room = byteBufferSize - kept;
        size_t got = room ? source->read(bytes.get() + kept, room) : 0;
        PASSERT(got <= room);
        byteEnd += got;

        uint16_t* out = units.get();
        size_t count = encoding->decode(out, units.get() + unitBufferSize, byteCursor, byteEnd);
        if (count) {
            unitCursor = units.get();
            unitEnd = units.get() + count;
            return true;
        }
        // Nothing decodable yet: a source may hand out a sequence in pieces, so read on until it ends.
        if (got == 0) {
            byteCursor = byteEnd = bytes.get();
            return false;
        }
    }
}

size_t PUniInputStreamFromStream::read(uint16_t* buf, size_t n)
{
    if (n == 0)
        return 0;
    if (unitCursor == unitEnd && !_refill())
        return 0;
    size_t count = std::min<size_t>(n, unitEnd - unitCursor);
    if (count == 1)
        *buf = *unitCursor;
    else
        memcpy(buf, unitCursor, count * sizeof(uint16_t));
    unitCursor += count;
    return count;
}

PUniInputStreamFromString::PUniInputStreamFromString(const char* text, const PStringEncoding* encoding_)
    : encoding(encoding_)
{
    encoding->_createParser(parser);
    parser->init(text, nullptr);
}

size_t PUniInputStreamFromString::read(uint16_t* buf, size_t n)
{
    size_t count = 0;
    while (count < n) {
        // After a coding error the parser's position may lie past the text's end: never read on.
        int c = failed ? -1 : parser->nextChar();
        if (c < 0) {
            failed = true;
            throw PInternalError("Wrong string format");
        }
        if (c == 0)
            break;
        buf[count++] = static_cast<uint16_t>(c);
    }
    return count;
}

size_t PUniInputStreamFromUniString::read(uint16_t* buf, size_t n)
{
    size_t count = 0;
    while (count < n && *pos) {
        buf[count++] = *pos++;
    }
    return count;
}

void PUniOutputStreamToPStringX::write(const uint16_t* units, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (units[i])
            PStringX::appendChar(*s, units[i]);
    }
}
