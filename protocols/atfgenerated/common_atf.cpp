#include "protocols/atfgenerated/common_atf.h"

#include "casino/atf/atfrecordwalkers.h"

template struct Atf::Record<AdmissionIdInfo, Atf::InlineBody>;
template struct Atf::Record<MachineIdentification>;
template struct Atf::Record<ConvRateAndMargin, Atf::InlineBody>;
template struct Atf::Record<ConvRatesAndMarginsData>;

bool ConvRatesAndMarginsData::fromXmlString(const PString& text)
{
    const char* cursor = text.c_str();
    return Atf::detail::readXmlElements(cursor, [&](const PString& name, PBlock& element) {
        if (name == "srvTime")
        {
            Atf::xmlParseSrvTime(element, srvTime);
            return true;
        }
        return name == "convRatesAndMargins" && Atf::detail::readXmlField(element, convRatesAndMargins);
    });
}

namespace
{
using CommonFamily = Atf::Family<>;
}

std::unique_ptr<Atf::MessageProtocol> createCommonMessage(const char*, uint32_t msgId)
{
    return CommonFamily::createMessage(msgId);
}

bool validateCommonMessageBody(const char*, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                               PString& report)
{
    return CommonFamily::validateMessageBody(msgId, parser, validator, report);
}

bool validateCommonMessageJson(const char*, uint32_t msgId, const char* jsonText, AtfValidator* validator,
                               PString& report)
{
    return CommonFamily::validateMessageJson(msgId, jsonText, validator, report);
}
