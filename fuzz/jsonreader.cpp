// JSON texts from peers: cutting into members, every typed take and next form, nested readers on
// the members' values, string decoding and the strict check.
#include <string>

#include "casino/atf/jsonreader.h"
#include "fuzz/fuzzinput.h"

namespace
{
// Converts every member in order with the form the selector picks, reading nested values with a
// reader of their own down to a few levels.
void readAll(Atf::JsonReader& reader, uint8_t selector, int levels)
{
    PString name, text;
    for (int form = selector; reader.memberCount() > 0; ++form) {
        fuzzRun([&] {
            switch (form % 8) {
            case 0: {
                int32_t v;
                reader.nextINT32(name, v);
                break;
            }
            case 1: {
                uint64_t v;
                reader.nextUINT64(name, v);
                break;
            }
            case 2: {
                char v;
                reader.nextChar(name, v);
                break;
            }
            case 3:
                reader.nextString(name, text);
                break;
            case 4: {
                PBlock v;
                reader.nextPBlock(name, v);
                break;
            }
            case 5: {
                CommSrvTime v;
                reader.nextSrvTime(name, v);
                break;
            }
            case 6: {
                bool v;
                reader.nextBool(name, v);
                break;
            }
            default:
                reader.nextPair(name, text);
                if (levels > 0) {
                    Atf::JsonReader inner(text.c_str());
                    readAll(inner, selector, levels - 1);
                }
            }
        });
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.byte();
    const std::string text(in.rest());
    fuzzRun([&] {
        Atf::JsonReader reader(text.c_str());
        static const char* const names[] = {"a", "msgId", "msgBody", ""};
        PString value;
        uint16_t u16;
        if (selector & 0x80)
            reader.takeUINT16(names[selector & 3], u16);
        reader.takeField(names[(selector >> 2) & 3], value);
        readAll(reader, selector, 3);
    });
    fuzzRun([&] {
        PString out;
        Atf::jsonUnescape(text.c_str(), out);
    });
    Atf::isJsonObjectText(text.c_str());
    return 0;
}
