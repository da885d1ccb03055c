#include "plib/pjpegimagesource.h"

#include <algorithm>
#include <cstring>

#include "plib/perror.h"
#include "plib/pjpegerror.h"
#include "plib/pstring.h"

namespace
{
const size_t inputBufferSize = 4096;

// Feeds libjpeg from a stdio stream (file set) or from memory, through one buffer.
struct Source
{
    jpeg_source_mgr pub;
    FILE* file;
    const uint8_t* data;
    size_t left;
    JOCTET* buffer;
    boolean start; // nothing was read yet
};

Source* sourceOf(j_decompress_ptr d)
{
    return reinterpret_cast<Source*>(d->src);
}

void initSource(j_decompress_ptr d)
{
    sourceOf(d)->start = TRUE;
}

boolean fillInputBuffer(j_decompress_ptr d)
{
    Source* s = sourceOf(d);
    size_t n;
    if (s->file) {
        n = fread(s->buffer, 1, inputBufferSize, s->file);
    } else {
        n = std::min(s->left, inputBufferSize);
        if (n) {
            memcpy(s->buffer, s->data, n);
            s->data += n;
            s->left -= n;
        }
    }
    if (n == 0) {
        if (s->start)
            PJpegFail("empty file");
        // A cut-off picture ends with a made-up end-of-image marker, so what arrived still decodes.
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->start = FALSE;
    return TRUE;
}

void skipInputData(j_decompress_ptr d, long n)
{
    if (n <= 0)
        return;
    Source* s = sourceOf(d);
    size_t skip = static_cast<size_t>(n);
    while (skip > s->pub.bytes_in_buffer) {
        skip -= s->pub.bytes_in_buffer;
        fillInputBuffer(d);
    }
    s->pub.next_input_byte += skip;
    s->pub.bytes_in_buffer -= skip;
}

void termSource(j_decompress_ptr)
{
}
}

struct PJpegImageSource::Record
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr e{};

    // Safe on a record that was never created or that an error already destroyed.
    ~Record() { jpeg_destroy_decompress(&d); }
};

PJpegImageSource::PJpegImageSource(FILE* file) : rec(std::make_unique<Record>())
{
    _start(file, nullptr, 0);
}

PJpegImageSource::PJpegImageSource(const void* data, size_t size) : rec(std::make_unique<Record>())
{
    _start(nullptr, static_cast<const uint8_t*>(data), size);
}

void PJpegImageSource::_start(FILE* file, const uint8_t* data, size_t size)
{
    jpeg_decompress_struct* d = &rec->d;
    d->err = jpeg_std_error(&rec->e);
    auto header = [&] {
        jpeg_CreateDecompress(d, JPEG_LIB_VERSION, sizeof *d);
        d->mem->max_memory_to_use = maxMemory;
        j_common_ptr common = reinterpret_cast<j_common_ptr>(d);
        Source* s = static_cast<Source*>((*d->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(Source)));
        s->buffer = static_cast<JOCTET*>((*d->mem->alloc_small)(common, JPOOL_PERMANENT, inputBufferSize));
        s->pub.init_source = initSource;
        s->pub.fill_input_buffer = fillInputBuffer;
        s->pub.skip_input_data = skipInputData;
        s->pub.resync_to_restart = jpeg_resync_to_restart;
        s->pub.term_source = termSource;
        s->pub.next_input_byte = nullptr;
        s->pub.bytes_in_buffer = 0;
        s->file = file;
        s->data = data;
        s->left = size;
        s->start = TRUE;
        d->src = &s->pub;

        jpeg_read_header(d, TRUE);
    };
    PJpegRun(header);
    if (int64_t(d->image_width) * d->image_height > maxPixels) {
        PString text("JPEG: picture of ");
        text.appendUint(d->image_width).append(" x ").appendUint(d->image_height).append(" pixels exceeds the limit");
        throw PInternalError(text.c_str());
    }
    auto start = [&] {
        d->out_color_space = JCS_RGB;
        startResult = jpeg_start_decompress(d);
    };
    PJpegRun(start);
}

PJpegImageSource::~PJpegImageSource()
{
    jpeg_decompress_struct* d = &rec->d;
    if (d->global_state == 0) // an error has destroyed the decompressor already
        return;
    d->output_scanline = d->output_height;
    auto finish = [d] { jpeg_finish_decompress(d); };
    try {
        PJpegRun(finish);
    } catch (const PError&) {
        // Already reported where it was raised; the picture was delivered as far as it was read.
    }
}

int PJpegImageSource::width() const
{
    return static_cast<int>(rec->d.output_width);
}

int PJpegImageSource::height() const
{
    return static_cast<int>(rec->d.output_height);
}

void PJpegImageSource::readLine(uint8_t* buffer)
{
    jpeg_decompress_struct* d = &rec->d;
    JSAMPROW row = buffer;
    auto read = [d, &row] { jpeg_read_scanlines(d, &row, 1); };
    PJpegRun(read);
}

bool PJpegImageSource::isJpeg(const void* buffer, size_t length)
{
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    return length >= 2 && b[0] == 0xFF && b[1] == 0xD8;
}

bool PJpegImageSource::isJpegFile(FILE* file)
{
    uint8_t b[2];
    return isJpeg(b, fread(b, 1, sizeof b, file));
}
