// JPEG pictures decoded line by line; a picture's declared size is what the source must check.
#include <vector>

#include "fuzz/fuzzinput.h"
#include "plib/pjpegimagesource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzRun([&] {
        PJpegImageSource source(data, size);
        if (!source.started())
            return;
        std::vector<uint8_t> line(size_t(source.width()) * 3);
        for (int y = 0; y < source.height(); ++y)
            source.readLine(line.data());
    });
    return 0;
}
