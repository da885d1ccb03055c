#ifndef plib_pimagesource_h_included
#define plib_pimagesource_h_included

#include <cstdint>

// A decoded picture handed out one scan line at a time, top line first, as 8-bit R, G, B triples.
// A caller reads exactly height() lines, each into a buffer of at least width() * 3 bytes.
// A source belongs to one thread.
class PImageSource
{
public:
    virtual ~PImageSource() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void readLine(uint8_t* buffer) = 0;
    // The next line as readLine gives it, plus one mask byte a pixel: 0xFF opaque, 0x00 transparent.
    // Sources without transparency leave the mask untouched.
    virtual void readLineMasked(uint8_t* buffer, uint8_t* mask);
};

#endif
