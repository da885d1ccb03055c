#ifndef plib_pjpegimagesource_h_included
#define plib_pjpegimagesource_h_included

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "plib/pimagesource.h"

// A JPEG picture decoded by libjpeg, line by line as RGB. A libjpeg error raises PInternalError
// "JPEG: <message>" (the source is unusable after it); an input without a single byte raises
// "JPEG: empty file"; an input cut off later decodes as if its data ended there. A header asking
// for more than maxPixels raises "JPEG: picture of <w> x <h> pixels exceeds the limit" before any
// decoding; libjpeg itself may hold at most maxMemory bytes (a progressive picture keeps all its
// coefficients), beyond which its own error is raised ("JPEG: Backing store not supported").
class PJpegImageSource : public PImageSource
{
public:
    static constexpr int64_t maxPixels = int64_t(1) << 26;
    static constexpr long maxMemory = 256L << 20;

    // Reads from the stream's current position; the stream stays the caller's to close and must
    // outlive the source.
    explicit PJpegImageSource(FILE* file);
    // The bytes are not copied and must outlive the source.
    PJpegImageSource(const void* data, size_t size);
    // Finishing early is allowed: lines left unread are dropped without an error.
    ~PJpegImageSource() override;

    PJpegImageSource(const PJpegImageSource&) = delete;
    PJpegImageSource& operator=(const PJpegImageSource&) = delete;

    int width() const override;
    int height() const override;
    void readLine(uint8_t* buffer) override;

    // What libjpeg's start of decompression answered: true when it completed.
    bool started() const { return startResult; }

    // At least 2 bytes, FF D8.
    static bool isJpeg(const void* buffer, size_t length);
    // Reads two bytes (the position moves on) and tests them as isJpeg does.
    static bool isJpegFile(FILE* file);

private:
    struct Record;

    void _start(FILE* file, const uint8_t* data, size_t size);

    std::unique_ptr<Record> rec;
    bool startResult = false;
};

#endif
