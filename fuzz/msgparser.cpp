// CommMsgParser over a body from a peer: a recipe of field reads (the input's first record), the
// nested bodies read with the same recipe, and the user-message prefix.
#include <string_view>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commusermsgprefix.h"

namespace
{
void parse(const CommMsgBody& body, std::string_view recipe, int depth)
{
    CommMsgParser parser(body);
    for (size_t i = 0; i < recipe.size(); ++i) {
        const uint8_t op = uint8_t(recipe[i]);
        const size_t arg = op >> 5; // a small size or limit for the reads that take one
        int8_t i8;
        uint8_t u8;
        bool b;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        const char* s;
        const uint8_t* p;
        size_t n;
        PString text;
        PBlock block;
        CommSrvTime time;
        CommSrvDate date;
        switch (op & 0x1F) {
        case 0: parser.parseINT8(i8); break;
        case 1: parser.parseBYTE(u8); break;
        case 2: parser.parseBOOL(b); break;
        case 3: parser.parseINT16(i16); break;
        case 4: parser.parseUINT16(u16); break;
        case 5: parser.parseINT32(i32); break;
        case 6: parser.parseUINT32(u32); break;
        case 7: parser.parseINT64(i64); break;
        case 8: parser.parseUINT64(u64); break;
        case 9: parser.parseString(s); break;
        case 10: parser.parseStringN(s, arg, "field"); break;
        case 11: parser.parseStringP(text); break;
        case 12: parser.parseStringPN(text, arg * 3, "field"); break;
        case 13: parser.parsePBlockAny(block); break;
        case 14: parser.parsePBlock(block, arg * 5, "field"); break;
        case 15: parser._parseVarBlock(p, n); break;
        case 16: parser._parseFixedBlock(p, arg); break;
        case 17: {
            CommMsgBody nested;
            parser.parseMsgBody(nested);
            if (depth < 4)
                parse(nested, recipe.substr(i + 1), depth + 1);
            break;
        }
        case 18: {
            CommMsgBody nested;
            parser.parseMsgBodyN(nested, arg * 7, "field");
            break;
        }
        case 19: parser.skipMsgBody(); break;
        case 20: parser.skipMsgBodySize(n); break;
        case 21: parser.parseSrvTime(time); break;
        case 22: parser.parseSrvDate(date); break;
        case 23: parser.skip(arg); break;
        case 24: parser.skipBack(arg); break;
        case 25: parser.parseEnded(); break;
        default: {
            CommMsgBody copy;
            copy.copyFrom(body);
            parseUserMsgPrefix(copy);
            break;
        }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string_view recipe = in.record();
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] { parse(body, recipe, 0); });
    return 0;
}
