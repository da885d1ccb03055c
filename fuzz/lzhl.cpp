// LZHL frames of one connection's received stream, decoded in order as the transport does.
#include <vector>

#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commlzhl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CommLZHL codec(in.byte() & 1 ? 16 : 14);
    fuzzRun([&] {
        while (!in.empty()) {
            const size_t capacity = in.u16();
            const std::string_view frame = in.record();
            std::vector<uint8_t> out(capacity);
            codec.decompress(out.data(), capacity, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
        }
    });
    return 0;
}
