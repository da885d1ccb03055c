#ifndef protocols_atfgenerated_common_atf_h_included
#define protocols_atfgenerated_common_atf_h_included

#include <cstdint>
#include <memory>

#include "casino/atf/atfrecord.h"
#include "casino/atf/latfvector.h"
#include "plib/commsrvtime.h"

// The shared generated definitions: structures only; the family has no messages.

// An admission identifier with one reserved number; travels in place.
struct AdmissionIdInfo : Atf::Record<AdmissionIdInfo, Atf::InlineBody>
{
    PString admissionId;
    uint32_t reserved = 0;

    static constexpr auto atfFields()
    {
        using M = AdmissionIdInfo;
        return std::tuple{Atf::field("admissionId", &M::admissionId).max(50),
                          Atf::field("reserved", &M::reserved).range(0, 100)};
    }
};

// What a client tells the lobby about its machine and installation (the lobby requests' extraData).
// After the base group come the groups A to G, each of which a reader may find missing: each group's
// first row carries an end mark and the group is read whole.
struct MachineIdentification : Atf::Record<MachineIdentification>
{
    PString macAddr;
    PString volumeLabel;
    PString installId;
    PString machineGuid;
    PString adapterGuid;
    PString userExtraId;
    uint32_t clientSiteId = 0;
    uint32_t clientPlatform = 0;
    uint32_t clientExtraInfoMask = 0;
    uint32_t clientType = 0;      // A
    uint32_t clientDevice = 0;    // B
    uint32_t clientVersion = 0;   // C
    PString routerMacAddr;        // D
    uint32_t clientBrand = 1;     // E
    uint32_t osId = 0;            // F
    uint32_t appTypeId = 0;       // F
    uint32_t productId = 0;       // F
    PString installId2;           // G

    static constexpr auto atfFields()
    {
        using M = MachineIdentification;
        return std::tuple{Atf::field("macAddr", &M::macAddr).max(21).endMark(),
                          Atf::field("volumeLabel", &M::volumeLabel).max(13),
                          Atf::field("installId", &M::installId).max(31),
                          Atf::field("machineGuid", &M::machineGuid).max(1000),
                          Atf::field("adapterGuid", &M::adapterGuid).max(1000),
                          Atf::field("userExtraId", &M::userExtraId).max(1000),
                          Atf::field("clientSiteId", &M::clientSiteId).range(0, 16777216),
                          Atf::field("clientPlatform", &M::clientPlatform).range(0, 8),
                          Atf::field("clientExtraInfoMask", &M::clientExtraInfoMask).max(32767),
                          Atf::field("clientType", &M::clientType).range(0, 262144).endMark(),
                          Atf::field("clientDevice", &M::clientDevice).range(0, 4).endMark(),
                          Atf::field("clientVersion", &M::clientVersion).endMark(),
                          Atf::field("routerMacAddr", &M::routerMacAddr).max(21).endMark(),
                          Atf::field("clientBrand", &M::clientBrand).range(0, 256).endMark(),
                          Atf::field("osId", &M::osId).range(0, 32).endMark(),
                          Atf::field("appTypeId", &M::appTypeId).range(0, 262144),
                          Atf::field("productId", &M::productId).range(0, 256),
                          Atf::field("installId2", &M::installId2).max(100).endMark()};
    }
};

// One conversion of an amount between two currencies; travels in place, also as a vector element.
struct ConvRateAndMargin : Atf::Record<ConvRateAndMargin, Atf::InlineBody>
{
    uint64_t rateSrc = 0;
    uint64_t rateDst = 0;
    uint64_t rateMid = 0;
    uint64_t rateFin = 0;
    int32_t mgnVal = 0;
    int32_t amtMgnSrc = 0;
    int32_t amtMgnDst = 0;
    int32_t amtMgnUS = 0;
    PString curSrc;
    int32_t amtSrc = 0;
    int32_t amtSrcUS = 0;
    PString curDst;
    int64_t amtDst = 0;
    int64_t amtDstNoMgn = 0;
    int32_t amtDstUS = 0;
    uint32_t intActionType = 0;

    static constexpr auto atfFields()
    {
        using M = ConvRateAndMargin;
        return std::tuple{Atf::field("rateSrc", &M::rateSrc),         Atf::field("rateDst", &M::rateDst),
                          Atf::field("rateMid", &M::rateMid),         Atf::field("rateFin", &M::rateFin),
                          Atf::field("mgnVal", &M::mgnVal),           Atf::field("amtMgnSrc", &M::amtMgnSrc),
                          Atf::field("amtMgnDst", &M::amtMgnDst),     Atf::field("amtMgnUS", &M::amtMgnUS),
                          Atf::field("curSrc", &M::curSrc),           Atf::field("amtSrc", &M::amtSrc),
                          Atf::field("amtSrcUS", &M::amtSrcUS),       Atf::field("curDst", &M::curDst),
                          Atf::field("amtDst", &M::amtDst),           Atf::field("amtDstNoMgn", &M::amtDstNoMgn),
                          Atf::field("amtDstUS", &M::amtDstUS),       Atf::field("intActionType", &M::intActionType)};
    }
};

// Conversions stamped with the server time they were valid at; an empty nested body reads nothing.
struct ConvRatesAndMarginsData : Atf::Record<ConvRatesAndMarginsData>
{
    CommSrvTime srvTime;
    Atf::LAtfVector<ConvRateAndMargin, 4> convRatesAndMargins;

    // A srvTime element that cannot be read does not stop the read.
    bool fromXmlString(const PString& text);

    static constexpr auto atfFields()
    {
        using M = ConvRatesAndMarginsData;
        return std::tuple{Atf::field("srvTime", &M::srvTime).endMark(),
                          Atf::field("convRatesAndMargins", &M::convRatesAndMargins)};
    }
};

// The family declares no messages: no message for any id, and false from its validation entry.
std::unique_ptr<Atf::MessageProtocol> createCommonMessage(const char* nameSpace, uint32_t msgId);
bool validateCommonMessageJson(const char* nameSpace, uint32_t msgId, const char* jsonText, AtfValidator* validator,
                               PString& report);
bool validateCommonMessageBody(const char* nameSpace, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                               PString& report);

extern template struct Atf::Record<AdmissionIdInfo, Atf::InlineBody>;
extern template struct Atf::Record<MachineIdentification>;
extern template struct Atf::Record<ConvRateAndMargin, Atf::InlineBody>;
extern template struct Atf::Record<ConvRatesAndMarginsData>;

#endif
