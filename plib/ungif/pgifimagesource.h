#ifndef plib_ungif_pgifimagesource_h_included
#define plib_ungif_pgifimagesource_h_included

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "plib/pimagesource.h"

struct GifFileType;

// The first picture of a GIF file, decoded whole by giflib at construction and handed out as RGB
// lines in picture order. Damaged data raises PInternalError "GIF format error".
class PGifImageSource : public PImageSource
{
public:
    // The largest picture decoded, in pixels; a header asking for more is a format error.
    static constexpr int64_t maxPixels = int64_t(1) << 26;

    // Reads from the stream's current position; the stream stays the caller's to close.
    explicit PGifImageSource(FILE* file);
    PGifImageSource(const void* data, size_t size);

    int width() const override { return w; }
    int height() const override { return h; }
    // A pixel whose index lies beyond the colour map raises "GIF format error".
    void readLine(uint8_t* buffer) override;
    // Also marks the pixels of the transparent index, when the file names one.
    void readLineMasked(uint8_t* buffer, uint8_t* mask) override;

    // At least 3 bytes, "GIF".
    static bool isGif(const void* buffer, size_t length);
    // Reads up to three bytes (the position moves on) and tests them as isGif does.
    static bool isGifFile(FILE* file);

private:
    void _decode(int (*read)(GifFileType*, uint8_t*, int), void* input);
    void _readRow(uint8_t* buffer, uint8_t* mask);

    int w = 0;
    int h = 0;
    std::vector<uint8_t> colours; // R, G, B a colour
    int transparent = -1;         // -1: none
    std::vector<uint8_t> pixels;  // colour indexes, h rows of w
    int nextRow = 0;
};

#endif
