#include "plib/pdeflate.h"

#include "plib/pzlib.h"

#include <algorithm>
#include <climits>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstream.h"

struct PDeflate::State
{
    z_stream zs = {};
    POutputStream* sink; // null once the stream is finished
    uint8_t buffer[bufferSize];

    explicit State(POutputStream& out) : sink(&out) { restartOutput(); }
    void restartOutput()
    {
        zs.next_out = buffer;
        zs.avail_out = bufferSize;
    }
};

PDeflate::PDeflate(POutputStream& sink, int level) : st(std::make_unique<State>(sink))
{
    int err = deflateInit_(&st->zs, std::min(level, 9), plibZlibVersion, sizeof(z_stream));
    if (err != Z_OK)
        throwZlibError("Deflate: unable to init stream; err=", err);
}

PDeflate::PDeflate(POutputStream& sink, int level, int windowBits, int memLevel) : st(std::make_unique<State>(sink))
{
    int err = deflateInit2_(&st->zs, std::min(level, 9), Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY,
                            plibZlibVersion, sizeof(z_stream));
    if (err != Z_OK)
        throwZlibError("Deflate: unable to init stream; err=", err);
}

PDeflate::~PDeflate()
{
    try {
        flush();
    } catch (const PError& e) {
        PLog("Caught error in PDeflate::~PDeflate(): %s", e.message());
    }
    int err = deflateEnd(&st->zs);
    if (err != Z_OK)
        PLog("Deflate: error in deflateEnd: err=%d", err);
}

void PDeflate::write(const void* data, size_t size)
{
    const Bytef* next = static_cast<const Bytef*>(data);
    size_t left = size;
    // Nothing to give is no call at all: zlib would answer that it can make no progress.
    while (left > 0) {
        uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
        st->zs.next_in = next;
        st->zs.avail_in = chunk;
        do {
            int err = deflate(&st->zs, Z_NO_FLUSH);
            if (err != Z_OK) {
                st->zs.next_in = nullptr;
                st->zs.avail_in = 0;
                throwZlibError("Deflate: unable to deflate; err=", err);
            }
            if (st->zs.avail_out == 0) {
                // The sink is still set here: zlib refuses input once the stream is finished.
                st->sink->write(st->buffer, bufferSize);
                st->restartOutput();
            }
        } while (st->zs.avail_in > 0);
        st->zs.next_in = nullptr;
        next += chunk;
        left -= chunk;
    }
}

void PDeflate::flush()
{
    if (!st->sink)
        return;
    int err = deflate(&st->zs, Z_FINISH);
    while (err == Z_OK) {
        st->sink->write(st->buffer, bufferSize);
        st->restartOutput();
        err = deflate(&st->zs, Z_FINISH);
    }
    if (err != Z_STREAM_END)
        throwZlibError("Deflate: unable to flush; err=", err);
    st->sink->write(st->buffer, bufferSize - st->zs.avail_out);
    st->restartOutput();
    st->sink = nullptr;
}
