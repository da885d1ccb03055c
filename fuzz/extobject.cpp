// The extension library's reads of peer bodies: a data object's member list (known members, list
// members, and unknown members of every type, kept and written out again) and the game filter
// mask. What was read is composed and read again, as an object passed on would be.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commextlib/commextobject.h"
#include "commextlib/gamefiltermask.h"
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"

namespace
{
// Knows a text member "sName" and a list member "ids"; any other member is kept as unknown.
class Known : public CommExtObjectEx
{
public:
    class NameHandler : public _MemberHandler
    {
    public:
        void parse(CommExtObjectEx& obj, CommMsgParser& parser) const override
        {
            parser.parseStringP(static_cast<Known&>(obj).name);
        }
        void compose(const CommExtObjectEx& obj, CommMsgBody& body) const override
        {
            body.composeString(static_cast<const Known&>(obj).name.c_str());
        }
    };

    const Members& getMembers() const override
    {
        static const NameHandler name;
        static const Members members{{"sName", &name}};
        return members;
    }
    const IntVectors& getIntVectors() const override
    {
        static const IntVectors lists{{"ids", intVector(&Known::ids)}};
        return lists;
    }

    PString name;
    std::vector<uint32_t> ids;
};

// Composes what was read and checks that reading it again gives the same bytes.
template <class T>
void roundTrip(const T& first)
{
    CommMsgBody once;
    first.compose(once);
    T second;
    CommMsgParser parser(once);
    second.parse(parser);
    CommMsgBody twice;
    second.compose(twice);
    if (once._size() != twice._size() || memcmp(once._readPtr(), twice._readPtr(), once._size()) != 0) {
        fprintf(stderr, "composed again differs from what was read\n");
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const CommMsgBody body = fuzzBodyOf(in.rest());
    // The reserved member name and a member of an unknown type are refused with an assertion by design.
    fuzzRun(
        [&] {
            CommMsgParser parser(body);
            if (mode & 1) {
                GameFilterMask mask;
                mask.parse(parser);
                roundTrip(mask);
            } else {
                Known obj;
                obj.parse(parser);
                roundTrip(obj);
            }
        },
        "commextobject.cpp");
    return 0;
}
