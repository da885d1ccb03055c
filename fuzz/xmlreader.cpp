// XML texts from peers and files: elements read one after another down to nested children, paths,
// bodies, date-times, message fields, the buffered reader over a copy, and entity and numeric
// reference decoding.
#include <string>

#include "casino/atf/xmlreader.h"
#include "fuzz/fuzzinput.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// The reader refuses an element it cannot take apart by assertion, by design.
constexpr const char* ownFile = "xmlreader_text.cpp";

void readAll(const char* text, int levels)
{
    PString name, type;
    PBlock content;
    Atf::XmlPairs attributes;
    for (const char* cursor = text; Atf::xmlReadElement(cursor, name, content, type, &attributes);) {
        CommSrvTime t;
        Atf::xmlParseSrvTime(content, t);
        PString inner;
        if (levels > 0 && Atf::xmlAssignString(content, inner))
            readAll(inner.c_str(), levels - 1);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string path(in.record());
    const std::string text(in.rest());
    fuzzRun([&] { readAll(text.c_str(), 4); }, ownFile);
    fuzzRun(
        [&] {
            PString out;
            Atf::xmlFindString(path.c_str(), text.c_str(), out);
            CommMsgBody body;
            Atf::xmlFindMsgBody(path.c_str(), text.c_str(), body);
            Atf::XmlPairs fields;
            Atf::xmlReadMessageFields(text.c_str(), fields);
        },
        ownFile);
    fuzzRun(
        [&] {
            Atf::MsgStringXmlReader reader(text.data(), text.size());
            reader.skipXmlDeclaration();
            PString name, element;
            while (reader.nextElement(name, element)) {
            }
        },
        "xmlreader.cpp");
    PString unescaped(text.c_str());
    Atf::xmlUnescape(unescaped);
    fuzzRun([&] { Atf::xmlDecodeNumericRefs(unescaped); }, ownFile);
    return 0;
}
