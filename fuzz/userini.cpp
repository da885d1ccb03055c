// The value forms of user.ini: numbers, stored blocks (plain or packed Base64, read back after
// writing them again), the salvage of a damaged file and saved window placements.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/userinicodec.h"
#include "gui/windowplacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string text(in.rest());
    fuzzRun([&] {
        switch (mode % 4) {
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
        case 3: {
            PlacementRect rect;
            parsePlacement(text.c_str(), rect);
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
