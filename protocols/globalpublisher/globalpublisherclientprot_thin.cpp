#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"

#include <cstring>

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinMessage<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA>;
template struct Atf::ThinMessage<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY>;
template struct Atf::ThinStruct<GlobalPublisher::ServerBuildInfo>;
template struct Atf::ThinStruct<GlobalPublisher::ServerTimeInfo>;
template struct Atf::ThinStruct<GlobalPublisher::DataMiningInfo>;
template struct Atf::ThinStruct<GlobalPublisher::ServerEntry>;
template struct Atf::ThinStruct<GlobalPublisher::NamedBlock>;
template struct Atf::ThinStruct<GlobalPublisher::VessinDataList>;
template struct Atf::ThinStruct<GlobalPublisher::NameValuePair, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::HelpSupportPortalList>;
template struct Atf::ThinStruct<GlobalPublisher::MinClientVersion, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::MinClientVersionList>;
template struct Atf::ThinStruct<GlobalPublisher::FeatureMask, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::ClientDeviceFeatures, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::ClientTypeFeatures, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::ClientPlatformFeatures, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::SiteFeatures, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::CountryException, Atf::NestedBody>;
template struct Atf::ThinStruct<GlobalPublisher::FeaturesVisibility>;

namespace GlobalPublisher
{
bool validateGlobalPublisherMessage(const char* protocol, uint32_t msgId, CommMsgParser& parser,
                                    AtfValidator* validator, PString& report)
{
    if (protocol && *protocol)
        return false;
    return Atf::validateThinMessage<Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA,
                                    Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY>(msgId, parser, validator,
                                                                                             report);
}
}
