#ifndef protocols_globalpublisher_globalpublisherclientprot_thin_h_included
#define protocols_globalpublisher_globalpublisherclientprot_thin_h_included

#include <cstdint>
#include <vector>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "protocols/thinatfuserdefstructs.h"

// What the server object "GlobalPublisherInstance" publishes ("GlobalPublisherData",
// "MinClientVersionPublisher"), each structure the whole body of one leaf, and the two messages of
// its administration interface. Every vector has a UINT32 count; nested-body elements are read
// whole, so a newer publisher may append fields to them.
namespace GlobalPublisher
{
// Asks the publisher to read its INI data again.
struct Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA : Atf::ThinMessage<Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA>
{
    static constexpr uint32_t msgId = 1000;
    static constexpr const char* msgName = "MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA";
    static constexpr auto atfFields() { return std::tuple{}; }
};

struct Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY
    : Atf::ThinMessage<Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY>
{
    static constexpr uint32_t msgId = 1001;
    static constexpr const char* msgName = "MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY";
    int16_t errCode = 0;
    PString errString;

    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY;
        return std::tuple{Atf::field("errCode", &M::errCode),
                          Atf::field("errString", &M::errString).when(&M::errCode, Atf::nonZero)};
    }
};

struct ServerBuildInfo : Atf::ThinStruct<ServerBuildInfo>
{
    PString build;
    PString version; // the protocol version text the client compares with its own

    static constexpr auto atfFields()
    {
        using M = ServerBuildInfo;
        return std::tuple{Atf::field("build", &M::build), Atf::field("version", &M::version)};
    }
};

struct ServerTimeInfo : Atf::ThinStruct<ServerTimeInfo>
{
    CommSrvTime srvTime;
    uint64_t encodedTime = 0; // seconds, on the scale of the time values other messages carry

    static constexpr auto atfFields()
    {
        using M = ServerTimeInfo;
        return std::tuple{Atf::field("srvTime", &M::srvTime), Atf::field("encodedTime", &M::encodedTime)};
    }
};

struct DataMiningInfo : Atf::ThinStruct<DataMiningInfo>
{
    uint32_t dataMining = 0; // two 16-bit table limits, high half first

    static constexpr auto atfFields()
    {
        using M = DataMiningInfo;
        return std::tuple{Atf::field("dataMining", &M::dataMining)};
    }
};

// A server object by address and instance; serverStatus is kept when the body ends before it.
struct ServerEntry : Atf::ThinStruct<ServerEntry>
{
    PString address;
    PString instance;
    int32_t serverStatus = -1;

    static constexpr auto atfFields()
    {
        using M = ServerEntry;
        return std::tuple{Atf::field("address", &M::address), Atf::field("instance", &M::instance),
                          Atf::field("serverStatus", &M::serverStatus).endMark()};
    }
};

struct NamedBlock : Atf::ThinStruct<NamedBlock>
{
    PString name;
    PBlock value;

    static constexpr auto atfFields()
    {
        using M = NamedBlock;
        return std::tuple{Atf::field("name", &M::name), Atf::field("value", &M::value)};
    }
};

// Its elements travel in place, one after another.
struct VessinDataList : Atf::ThinStruct<VessinDataList>
{
    std::vector<NamedBlock> vVessinData;

    static constexpr auto atfFields()
    {
        using M = VessinDataList;
        return std::tuple{Atf::field("vVessinData", &M::vVessinData)};
    }
};

struct NameValuePair : Atf::ThinStruct<NameValuePair, Atf::NestedBody>
{
    PString name;
    PString value;

    static constexpr auto atfFields()
    {
        using M = NameValuePair;
        return std::tuple{Atf::field("name", &M::name), Atf::field("value", &M::value)};
    }
};

struct HelpSupportPortalList : Atf::ThinStruct<HelpSupportPortalList>
{
    std::vector<NameValuePair> helpSupportPortal;

    static constexpr auto atfFields()
    {
        using M = HelpSupportPortalList;
        return std::tuple{Atf::field("helpSupportPortal", &M::helpSupportPortal)};
    }
};

struct MinClientVersion : Atf::ThinStruct<MinClientVersion, Atf::NestedBody>
{
    uint32_t platformId = 0;
    uint32_t siteId = 0; // a single site bit
    uint32_t minClientVersion = 0;

    static constexpr auto atfFields()
    {
        using M = MinClientVersion;
        return std::tuple{Atf::field("platformId", &M::platformId), Atf::field("siteId", &M::siteId),
                          Atf::field("minClientVersion", &M::minClientVersion)};
    }
};

struct MinClientVersionList : Atf::ThinStruct<MinClientVersionList>
{
    std::vector<MinClientVersion> versions;

    static constexpr auto atfFields()
    {
        using M = MinClientVersionList;
        return std::tuple{Atf::field("versions", &M::versions)};
    }
};

// Feature switches: two words of feature bits.
struct FeatureMask : Atf::ThinStruct<FeatureMask, Atf::NestedBody>
{
    uint64_t featureMask = 0;
    uint64_t featureMask2 = 0;

    static constexpr auto atfFields()
    {
        using M = FeatureMask;
        return std::tuple{Atf::field("featureMask", &M::featureMask), Atf::field("featureMask2", &M::featureMask2)};
    }
};

struct ClientDeviceFeatures : Atf::ThinStruct<ClientDeviceFeatures, Atf::NestedBody>
{
    uint32_t clientDevice = 0;
    FeatureMask featuresMask;

    static constexpr auto atfFields()
    {
        using M = ClientDeviceFeatures;
        return std::tuple{Atf::field("clientDevice", &M::clientDevice), Atf::field("featuresMask", &M::featuresMask)};
    }
};

struct ClientTypeFeatures : Atf::ThinStruct<ClientTypeFeatures, Atf::NestedBody>
{
    uint32_t clientType = 0;
    FeatureMask featuresMask;
    std::vector<ClientDeviceFeatures> clientDeviceSpecificFeatures;

    static constexpr auto atfFields()
    {
        using M = ClientTypeFeatures;
        return std::tuple{Atf::field("clientType", &M::clientType), Atf::field("featuresMask", &M::featuresMask),
                          Atf::field("clientDeviceSpecificFeatures", &M::clientDeviceSpecificFeatures)};
    }
};

struct ClientPlatformFeatures : Atf::ThinStruct<ClientPlatformFeatures, Atf::NestedBody>
{
    uint32_t clientPlatform = 0;
    FeatureMask featuresMask;
    std::vector<ClientTypeFeatures> clientTypeSpecificFeatures;

    static constexpr auto atfFields()
    {
        using M = ClientPlatformFeatures;
        return std::tuple{Atf::field("clientPlatform", &M::clientPlatform), Atf::field("featuresMask", &M::featuresMask),
                          Atf::field("clientTypeSpecificFeatures", &M::clientTypeSpecificFeatures)};
    }
};

struct SiteFeatures : Atf::ThinStruct<SiteFeatures, Atf::NestedBody>
{
    uint32_t brandId = 0;
    uint32_t siteId = 0;
    FeatureMask clientFeaturesMask;
    std::vector<ClientPlatformFeatures> clientPlatformSpecificFeatures;

    static constexpr auto atfFields()
    {
        using M = SiteFeatures;
        return std::tuple{Atf::field("brandId", &M::brandId), Atf::field("siteId", &M::siteId),
                          Atf::field("clientFeaturesMask", &M::clientFeaturesMask),
                          Atf::field("clientPlatformSpecificFeatures", &M::clientPlatformSpecificFeatures)};
    }
};

// Bits switched on and off for the users of some countries (codes separated by commas).
struct CountryException : Atf::ThinStruct<CountryException, Atf::NestedBody>
{
    PString country;
    FeatureMask featureMaskOn;
    FeatureMask featureMaskOff;
    uint32_t brandIdMask = 0;        // one bit a brand; brand 1 is the value 1
    uint32_t siteVisibilityMask = 0; // the OR of the site bits

    static constexpr auto atfFields()
    {
        using M = CountryException;
        return std::tuple{Atf::field("country", &M::country), Atf::field("featureMaskOn", &M::featureMaskOn),
                          Atf::field("featureMaskOff", &M::featureMaskOff), Atf::field("brandIdMask", &M::brandIdMask),
                          Atf::field("siteVisibilityMask", &M::siteVisibilityMask)};
    }
};

// The feature-switch tree; its two vectors travel straight in the leaf body.
struct FeaturesVisibility : Atf::ThinStruct<FeaturesVisibility>
{
    std::vector<SiteFeatures> siteFeaturesVisibilities;
    std::vector<CountryException> countryExceptions;

    static constexpr auto atfFields()
    {
        using M = FeaturesVisibility;
        return std::tuple{Atf::field("siteFeaturesVisibilities", &M::siteFeaturesVisibilities),
                          Atf::field("countryExceptions", &M::countryExceptions)};
    }
};

// The protocol's validation entry: the empty protocol name and the ids 1000 and 1001; false for
// anything else, reading nothing.
bool validateGlobalPublisherMessage(const char* protocol, uint32_t msgId, CommMsgParser& parser,
                                    AtfValidator* validator, PString& report);
}

extern template struct Atf::ThinMessage<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA>;
extern template struct Atf::ThinMessage<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY>;
extern template struct Atf::ThinStruct<GlobalPublisher::ServerBuildInfo>;
extern template struct Atf::ThinStruct<GlobalPublisher::ServerTimeInfo>;
extern template struct Atf::ThinStruct<GlobalPublisher::DataMiningInfo>;
extern template struct Atf::ThinStruct<GlobalPublisher::ServerEntry>;
extern template struct Atf::ThinStruct<GlobalPublisher::NamedBlock>;
extern template struct Atf::ThinStruct<GlobalPublisher::VessinDataList>;
extern template struct Atf::ThinStruct<GlobalPublisher::NameValuePair, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::HelpSupportPortalList>;
extern template struct Atf::ThinStruct<GlobalPublisher::MinClientVersion, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::MinClientVersionList>;
extern template struct Atf::ThinStruct<GlobalPublisher::FeatureMask, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::ClientDeviceFeatures, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::ClientTypeFeatures, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::ClientPlatformFeatures, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::SiteFeatures, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::CountryException, Atf::NestedBody>;
extern template struct Atf::ThinStruct<GlobalPublisher::FeaturesVisibility>;

#endif
