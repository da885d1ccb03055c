#include "protocols/cvl/cvlclientprotocol.h"

#include "casino/atf/atfrecordwalkers.h"

template struct Atf::Record<CvlState>;
template struct Atf::Record<CvlProperties>;
template class Atf::Message<Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE>;
template class Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER>;
template class Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY>;
template class Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN>;
template class Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY>;

namespace
{
using CvlFamily = Atf::Family<Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE, Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER,
                              Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY, Protocol_MSG_LOBBYETC_CVL_OPTED_IN,
                              Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY>;
}

std::unique_ptr<Atf::MessageProtocol> createCvlMessage(const char* nameSpace, uint32_t msgId)
{
    return *nameSpace ? nullptr : CvlFamily::createMessage(msgId);
}

bool validateCvlMessageBody(const char* nameSpace, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                            PString& report)
{
    return !*nameSpace && CvlFamily::validateMessageBody(msgId, parser, validator, report);
}

bool validateCvlMessageJson(const char* nameSpace, uint32_t msgId, const char* jsonText, AtfValidator* validator,
                            PString& report)
{
    return !*nameSpace && CvlFamily::validateMessageJson(msgId, jsonText, validator, report);
}
