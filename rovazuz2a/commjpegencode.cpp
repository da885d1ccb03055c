#include "rovazuz2a/commjpegencode.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include <jpeglib.h>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/pimagesource.h"
#include "plib/pjpegerror.h"

namespace
{
const size_t outputBufferSize = 4096;

// The compressor and its error manager, destroyed on every way out. An error raised by out while
// libjpeg's frames are on the stack waits in failure until they are left.
struct Compressor
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    std::exception_ptr failure;

    // Safe on a compressor that was never created or that an error already destroyed.
    ~Compressor() { jpeg_destroy_compress(&c); }
};

// Collects the stream into a block through one working buffer.
struct Destination
{
    jpeg_destination_mgr pub;
    PBlock* out;
    JOCTET* buffer;
    std::exception_ptr* failure;
};

Destination* destinationOf(j_compress_ptr c)
{
    return reinterpret_cast<Destination*>(c->dest);
}

void resetBuffer(Destination* d)
{
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = outputBufferSize;
}

void initDestination(j_compress_ptr c)
{
    Destination* d = destinationOf(c);
    d->buffer = static_cast<JOCTET*>(
        (*c->mem->alloc_small)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE, outputBufferSize));
    resetBuffer(d);
}

void flush(Destination* d, size_t n)
{
    bool failed = false;
    try {
        memcpy(d->out->_realloc(n), d->buffer, n);
    } catch (...) {
        *d->failure = std::current_exception();
        failed = true;
    }
    if (failed)
        PJpegFail("output block failed");
}

boolean emptyOutputBuffer(j_compress_ptr c)
{
    Destination* d = destinationOf(c);
    flush(d, outputBufferSize);
    resetBuffer(d);
    return TRUE;
}

void termDestination(j_compress_ptr c)
{
    Destination* d = destinationOf(c);
    size_t n = outputBufferSize - d->pub.free_in_buffer;
    if (n)
        flush(d, n);
}

void installDestination(j_compress_ptr c, PBlock& out, std::exception_ptr& failure)
{
    if (!c->dest)
        c->dest = static_cast<jpeg_destination_mgr*>((*c->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(c), JPOOL_PERMANENT, sizeof(Destination)));
    Destination* d = destinationOf(c);
    d->pub.init_destination = initDestination;
    d->pub.empty_output_buffer = emptyOutputBuffer;
    d->pub.term_destination = termDestination;
    d->out = &out;
    d->buffer = nullptr;
    d->failure = &failure;
}

// Runs libjpeg calls; an error of the output block comes out as itself, not as a libjpeg error.
template <class Body>
void run(Compressor& k, Body& body)
{
    try {
        PJpegRun(body);
    } catch (const PInternalError&) {
        if (k.failure)
            std::rethrow_exception(k.failure);
        throw;
    }
}
}

void encodeJpeg(PBlock& out, PImageSource& source, int left, int top, int right, int bottom, unsigned quality)
{
    const int width = source.width();
    if (left < 0 || left >= right || right > width || top < 0 || top >= bottom || bottom > source.height())
        throw PInternalError("encodeJpeg: rectangle outside the image");

    out.alloc(0);
    // A whole source line, of which the rectangle's part is written.
    std::vector<uint8_t> line(size_t(width) * 3);
    Compressor k;
    jpeg_compress_struct* c = &k.c;
    c->err = jpeg_std_error(&k.e);

    auto start = [&] {
        jpeg_CreateCompress(c, JPEG_LIB_VERSION, sizeof *c);
        c->in_color_space = JCS_RGB;
        jpeg_set_defaults(c);
        jpeg_default_colorspace(c);
        installDestination(c, out, k.failure);
        c->in_color_space = JCS_RGB;
        c->input_components = 3;
        c->data_precision = 8;
        c->image_width = JDIMENSION(right - left);
        c->image_height = JDIMENSION(bottom - top);
        if (quality <= 100)
            jpeg_set_quality(c, int(quality), TRUE);
        jpeg_start_compress(c, TRUE);
    };
    run(k, start);

    JSAMPROW row = line.data() + size_t(left) * 3;
    auto write = [c, &row] { jpeg_write_scanlines(c, &row, 1); };
    for (int i = 0; i < source.height(); ++i) {
        source.readLine(line.data());
        if (i >= top && i < bottom)
            run(k, write);
    }

    auto finish = [c] { jpeg_finish_compress(c); };
    run(k, finish);
}

void encodeJpeg(PBlock& out, PImageSource& source, unsigned quality)
{
    encodeJpeg(out, source, 0, 0, source.width(), source.height(), quality);
}
