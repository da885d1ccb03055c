#ifndef protocols_cvl_cvlclientprotocol_h_included
#define protocols_cvl_cvlclientprotocol_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/atfrecord.h"
#include "casino/atf/latfvector.h"

// The loyalty rewards (CVL) state messages of the lobby service. A family of its own: it answers
// only to the empty namespace.

// The user's standing in the programme; amounts in hundredths of a point, times in server seconds.
struct CvlState : Atf::Record<CvlState>
{
    // Bits of flags.
    static constexpr uint32_t tierUpCountdown = 0x1;
    static constexpr uint32_t notOptedIn = 0x2;
    static constexpr uint32_t newOptInOffer = 0x4;
    static constexpr uint32_t excluded = 0x8;

    uint32_t tierId = 0;
    uint32_t flags = 0;
    int32_t currentBoostRemaining = 0;
    uint32_t nextBoostTime = 0;
    int32_t barProgress = 0;
    int32_t barTarget = 0;
    int32_t doneBarCount = 0;
    uint32_t tierUpEnd = 0;
    int32_t orvelCoinBalance = 0;

    static constexpr auto atfFields()
    {
        using M = CvlState;
        return std::tuple{Atf::field("tierId", &M::tierId),
                          Atf::field("flags", &M::flags),
                          Atf::field("currentBoostRemaining", &M::currentBoostRemaining),
                          Atf::field("nextBoostTime", &M::nextBoostTime),
                          Atf::field("barProgress", &M::barProgress),
                          Atf::field("barTarget", &M::barTarget),
                          Atf::field("doneBarCount", &M::doneBarCount),
                          Atf::field("tierUpEnd", &M::tierUpEnd),
                          Atf::field("orvelCoinBalance", &M::orvelCoinBalance)};
    }
};

// States in order; the last is the current one.
struct CvlProperties : Atf::Record<CvlProperties>
{
    Atf::LAtfVector<CvlState, 4> properties;

    static constexpr auto atfFields()
    {
        using M = CvlProperties;
        return std::tuple{Atf::field("properties", &M::properties)};
    }
};

struct Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE : Atf::Message<Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE>
{
    static constexpr uint32_t msgId = 2227;
    static constexpr const char* msgName = "MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE";

    uint32_t clientReqId = 0;
    CvlProperties notify;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE;
        return std::tuple{Atf::field("clientReqId", &M::clientReqId), Atf::field("notify", &M::notify)};
    }
};

struct Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER : Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER>
{
    static constexpr uint32_t msgId = 2228;
    static constexpr const char* msgName = "MSG_LOBBYETC_GET_CVL_STATE_FOR_USER";

    static constexpr auto atfFields() { return std::tuple{}; }
};

struct Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY
    : Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY>
{
    static constexpr uint32_t msgId = 2229;
    static constexpr const char* msgName = "MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY";

    int16_t errCode = 0;
    PString errString;
    CvlState bar;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY;
        return std::tuple{Atf::field("errCode", &M::errCode),
                          Atf::field("errString", &M::errString).when(&M::errCode, Atf::nonZero),
                          Atf::field("bar", &M::bar).when(&M::errCode, Atf::equalTo(0))};
    }
};

struct Protocol_MSG_LOBBYETC_CVL_OPTED_IN : Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN>
{
    static constexpr uint32_t msgId = 2244;
    static constexpr const char* msgName = "MSG_LOBBYETC_CVL_OPTED_IN";

    // False acknowledges a new opt-in offer without opting in.
    bool optedIn = false;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_LOBBYETC_CVL_OPTED_IN;
        return std::tuple{Atf::field("optedIn", &M::optedIn)};
    }
};

struct Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY : Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY>
{
    static constexpr uint32_t msgId = 2245;
    static constexpr const char* msgName = "MSG_LOBBYETC_CVL_OPTED_IN_REPLY";

    int16_t errCode = 0;
    PString errString;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY;
        return std::tuple{Atf::field("errCode", &M::errCode),
                          Atf::field("errString", &M::errString).when(&M::errCode, Atf::nonZero)};
    }
};

// A new cleared message of the id, or null for a namespace other than "" or an id outside the five.
std::unique_ptr<Atf::MessageProtocol> createCvlMessage(const char* nameSpace, uint32_t msgId);
// The message's validating reads; true whenever the pair is known, also when the validator declined.
bool validateCvlMessageJson(const char* nameSpace, uint32_t msgId, const char* jsonText, AtfValidator* validator,
                            PString& report);
bool validateCvlMessageBody(const char* nameSpace, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                            PString& report);

extern template struct Atf::Record<CvlState>;
extern template struct Atf::Record<CvlProperties>;
extern template class Atf::Message<Protocol_MSG_LOBBYETC_CLI_NOTIFY_CVL_STATE>;
extern template class Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER>;
extern template class Atf::Message<Protocol_MSG_LOBBYETC_GET_CVL_STATE_FOR_USER_REPLY>;
extern template class Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN>;
extern template class Atf::Message<Protocol_MSG_LOBBYETC_CVL_OPTED_IN_REPLY>;

#endif
