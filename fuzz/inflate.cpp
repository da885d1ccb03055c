// zlib, raw and gzip streams through PInflate, and gzip members through PGzipReader.
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "plib/pblock.h"
#include "plib/pgzip.h"
#include "plib/pinflate.h"
#include "plib/pstream.h"

namespace
{
// Output is capped low so that a bomb ends in the limit's error quickly.
constexpr uint64_t maxOutput = 1 << 20;

template <class Reader>
void drain(Reader& reader, size_t chunk)
{
    std::string buf(chunk, '\0');
    while (reader.read(buf.data(), chunk) > 0) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const size_t chunk = 1 + in.byte() * 37;
    const std::string_view stream = in.rest();
    _PBlock block;
    if (!stream.empty())
        memcpy(block._realloc(stream.size()), stream.data(), stream.size());
    PMemInputStream source(block);
    fuzzRun([&] {
        if (mode & 1) {
            PGzipReader reader(source);
            reader.setMaxOutput(maxOutput);
            drain(reader, chunk);
            reader.close();
        } else {
            // zlib, raw deflate, or either of zlib and gzip detected from the header.
            static const int windowBits[] = {15, -15, 47, 9};
            PInflate reader(source, windowBits[(mode >> 1) & 3]);
            reader.setMaxOutput(maxOutput);
            drain(reader, chunk);
        }
    });
    return 0;
}
