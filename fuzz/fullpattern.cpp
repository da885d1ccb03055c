// The full generated pattern's reads of peer data: the CVL messages, the shared structures and the
// brand images through parseMsg (read back after composing), the validating reads over a body and
// over JSON, parseFromJSONString and fromXmlString; the field reader over a body and a JSON object
// (its cross-check refusals are assertions of the framework source by design); the body with JSON
// extension; player references and counted texts.
#include <cstdio>
#include <cstdlib>

#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/msgbodywithjson.h"
#include "casino/atf/userdefstructs.h"
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "protocols/atfgenerated/brandimgs.h"
#include "protocols/atfgenerated/common_atf.h"
#include "protocols/cvl/cvlclientprotocol.h"

namespace
{
template <class T>
void readBack(const T& first)
{
    CommMsgBody body;
    first.composeMsg(body, false);
    CommMsgParser parser(body);
    T second;
    second.parseMsg(parser);
    if (!second.equals(first)) {
        PString trace;
        fprintf(stderr, "read back differs: %s\n", first.toTraceString(trace));
        abort();
    }
}

// Every form of one structure: which selects the read.
template <class T>
void readStructure(uint8_t which, const CommMsgBody& body, const PString& text)
{
    T value;
    PString report;
    CommMsgParser parser(body);
    switch (which % 5) {
    case 0:
        value.parseMsg(parser);
        readBack(value);
        break;
    case 1:
        T::validateBody(parser, nullptr, "fuzz", report);
        break;
    case 2:
        T::validateJson(text.c_str(), nullptr, "fuzz", report);
        break;
    case 3:
        value.parseFromJSONString(text);
        break;
    default: {
        Atf::JsonReader json(text.c_str());
        Atf::BodyOrJsonParser reader(parser, json);
        value.parseFields(reader);
        value.fromXmlString(text);
    }
    }
}

void readCvlMessage(uint8_t which, const CommMsgBody& body, const PString& text)
{
    const uint32_t ids[] = {2227, 2228, 2229, 2244, 2245};
    const uint32_t id = ids[which % std::size(ids)];
    PString report;
    CommMsgParser parser(body);
    validateCvlMessageBody("", id, parser, nullptr, report);
    validateCvlMessageJson("", id, text.c_str(), nullptr, report);
    auto message = createCvlMessage("", id);
    message->parseMsgFromBody(body);
    CommMsgBody again;
    message->composeMsg(again);
    auto second = createCvlMessage("", id);
    second->parseMsgFromBody(again);
    if (!second->equals(*message))
        abort();
    message->fromXmlString(text);
    message->parseFromJSONString(text);
}

void readBodyWithJson(uint8_t, const CommMsgBody& body, const PString& text)
{
    CommMsgBody nested;
    nested.composeMsgBody(body);
    CommMsgParser parser(nested);
    MsgBodyWithJSON value;
    value.parseMsg(parser, body._size() / 2, "fuzz");
    CommMsgBody out;
    value.composeMsg(out, false);
    CommMsgParser again(out);
    MsgBodyWithJSON second;
    second.parseMsg(again);
    if (!second.equals(value))
        abort();
    value.fromXmlString(text);
}

void readTexts(uint8_t, const CommMsgBody&, const PString& text)
{
    uint8_t seat;
    PString name;
    uint32_t id;
    Atf::parsePlayerRef(text.c_str(), seat, name, id);
    const char* cursor = text.c_str();
    PString counted;
    while (Atf::readCountedText(cursor, counted) && *cursor)
        ;
    Atf::xmlGetNumber("/message/msgid", text.c_str());
}

using Read = void (*)(uint8_t, const CommMsgBody&, const PString&);
const Read reads[] = {
    &readStructure<CvlState>,
    &readStructure<CvlProperties>,
    &readStructure<MachineIdentification>,
    &readStructure<AdmissionIdInfo>,
    &readStructure<ConvRatesAndMarginsData>,
    &readStructure<BrandImages>,
    &readCvlMessage,
    &readBodyWithJson,
    &readTexts,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t which = in.byte();
    const uint8_t config = in.byte();
    const std::string_view textBytes = in.record();
    const PString text(textBytes.data(), textBytes.data() + textBytes.size());
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] { reads[which % std::size(reads)](config, body, text); }, "UserDefStructs");
    return 0;
}
