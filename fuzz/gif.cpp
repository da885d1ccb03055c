// GIF pictures decoded line by line, with and without the transparency mask.
#include <vector>

#include "fuzz/fuzzinput.h"
#include "plib/ungif/pgifimagesource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool masked = in.byte() & 1;
    const std::string_view file = in.rest();
    fuzzRun([&] {
        PGifImageSource source(file.data(), file.size());
        std::vector<uint8_t> line(size_t(source.width()) * 3);
        std::vector<uint8_t> mask(size_t(source.width()));
        for (int y = 0; y < source.height(); ++y) {
            if (masked)
                source.readLineMasked(line.data(), mask.data());
            else
                source.readLine(line.data());
        }
    });
    return 0;
}
