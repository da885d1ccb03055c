// The value forms of user.ini: numbers, stored blocks (plain or packed Base64, read back after
// writing them again) and the salvage of a damaged file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/userinicodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string text(in.rest());
    fuzzRun([&] {
        switch (mode % 3) {
        case 0: {
            int64_t value = 0;
            userIniNumber(text.c_str(), value);
            break;
        }
        case 1: {
            PBlock block;
            if (!userIniDecodeBlock(text.c_str(), block) || block.size() == 0)
                break;
            PString again;
            userIniEncodeBlock(again, block.ptr(), block.size());
            PBlock back;
            if (!userIniDecodeBlock(again.c_str(), back) || back.size() != block.size() ||
                memcmp(back.ptr(), block.ptr(), block.size()) != 0)
                abort();
            break;
        }
        default: {
            EncIniFile ini;
            userIniSalvage(text.data(), text.size(), ini);
            PString out;
            ini.toString(out);
            break;
        }
        }
    });
    return 0;
}
