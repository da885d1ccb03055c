#include "plib/pinflate.h"

#include "plib/pzlib.h"

#include <cstdio>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstream.h"

struct PInflate::State
{
    z_stream zs = {};
    PInputStream* source;
    uint8_t buffer[bufferSize];
    bool exhausted = false; // the source gave 0 bytes
    bool ended = false;     // zlib met the end of the compressed stream

    explicit State(PInputStream& in) : source(&in) {}
    void refill()
    {
        zs.next_in = buffer;
        zs.avail_in = static_cast<uInt>(source->read(buffer, bufferSize));
        if (zs.avail_in == 0)
            exhausted = true;
    }
};

PInflate::PInflate(PInputStream& source) : st(std::make_unique<State>(source))
{
    st->refill();
    int err = inflateInit_(&st->zs, plibZlibVersion, sizeof(z_stream));
    if (err != Z_OK)
        throwZlibError("Inflate: unable to init stream; err=", err);
}

PInflate::PInflate(PInputStream& source, int windowBits) : st(std::make_unique<State>(source))
{
    st->refill();
    int err = inflateInit2_(&st->zs, windowBits, plibZlibVersion, sizeof(z_stream));
    if (err != Z_OK)
        throwZlibError("Inflate: unable to init stream; err=", err);
}

PInflate::~PInflate()
{
    int err = inflateEnd(&st->zs);
    if (err != Z_OK)
        PLog("Inflate: error in inflateEnd: err=%d", err);
}

size_t PInflate::read(void* buffer, size_t size)
{
    PASSERT(size <= UINT32_MAX);
    // Nothing asked: zlib would answer that it can make no progress.
    if (st->ended || size == 0)
        return 0;
    z_stream& zs = st->zs;
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = static_cast<uInt>(size);
    size_t got = 0;
    for (;;) {
        int err = inflate(&zs, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            st->ended = true;
            got = size - zs.avail_out;
            break;
        }
        if (err != Z_OK)
            throwZlibError("Inflate: unable to inflate; err=", err);
        if (zs.avail_in == 0) {
            // With the output full zlib may still hold the last input bits: only a stop with room
            // left means it needs more.
            if (st->exhausted && zs.avail_out > 0)
                throw PInternalError("Inflate: unexpected end of stream");
            if (!st->exhausted)
                st->refill();
        }
        if (zs.avail_out == 0) {
            got = size;
            break;
        }
    }
    zs.next_out = nullptr;
    zs.avail_out = 0;
    produced += got;
    if (produced > maxOutput) {
        char text[96];
        snprintf(text, sizeof(text), "Inflate: output exceeds the limit of %llu bytes",
                 static_cast<unsigned long long>(maxOutput));
        throw PParserError(text);
    }
    return got;
}
