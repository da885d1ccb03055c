// The thin-pattern reads of peer bodies: each structure of the global publisher, lobby and brand
// image protocols, and a message with every vector form, through the validating read (with and
// without a validator) and through parseMsg; what parseMsg read is traced, composed and read again.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzthin.h"
#include "protocols/atfgenerated/brandimgs_thin.h"
#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"
#include "protocols/lobby/pokerlobbyprotocols_thin.h"
#include "protocols/thinatfuserdefstructs.h"
#include "protocols/thinatfwalkers.h"

// Named (not anonymous): the bases are instantiated explicitly below.
namespace fuzzthin
{
struct Seat : Atf::ThinStruct<Seat>
{
    uint16_t seat = 0;
    PString name;
    static constexpr auto atfFields()
    {
        using M = Seat;
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("name", &M::name)};
    }
};

struct Stake : Atf::ThinStruct<Stake, Atf::NestedBodyWithDefault>
{
    int8_t level = -1;
    uint64_t amount = 0;
    static constexpr auto atfFields()
    {
        using M = Stake;
        return std::tuple{Atf::field("level", &M::level), Atf::field("amount", &M::amount)};
    }
};

// Every vector form once.
struct Protocol_MSG_FUZZ_VECTORS : Atf::ThinMessage<Protocol_MSG_FUZZ_VECTORS>
{
    static constexpr uint32_t msgId = 1;
    static constexpr const char* msgName = "MSG_FUZZ_VECTORS";
    std::vector<uint32_t> ids;
    std::vector<Stake> stakes;
    std::vector<uint64_t> totals;
    std::vector<Seat> seats;
    std::vector<int16_t> codes;
    VectorWithSpecialTerminator<Seat> more{"FFFE"};
    VectorWithSpecialTerminator<uint8_t> flags{"00"};
    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_FUZZ_VECTORS;
        return std::tuple{Atf::field("ids", &M::ids),
                          Atf::field("stakes", &M::stakes).count<uint8_t>(),
                          Atf::field("totals", &M::totals).count<uint16_t>(),
                          Atf::field("seats", &M::seats).zeroTerminated(),
                          Atf::field("codes", &M::codes).zeroTerminated(),
                          Atf::field("more", &M::more),
                          Atf::field("flags", &M::flags)};
    }
};
} // namespace fuzzthin

template struct Atf::ThinStruct<fuzzthin::Seat>;
template struct Atf::ThinStruct<fuzzthin::Stake, Atf::NestedBodyWithDefault>;
template struct Atf::ThinMessage<fuzzthin::Protocol_MSG_FUZZ_VECTORS>;

namespace
{
template <class T>
void readBack(const T& first)
{
    PString trace;
    first.toTraceString(trace);
    CommMsgBody body;
    first.composeMsg(body);
    CommMsgParser parser(body);
    T second;
    second.parseMsg(parser);
    if (!second.equals(first)) {
        fprintf(stderr, "read back differs: %s\n", trace.c_str());
        abort();
    }
}

template <class T>
constexpr FuzzThinRead readValue = &fuzzThinRead<T, &readBack<T>>;

void byEntry(CommMsgParser& parser, AtfValidator* validator, bool validate)
{
    uint32_t msgId = 0;
    parser.parseUINT32(msgId);
    PString report;
    if (validate)
        GlobalPublisher::validateGlobalPublisherMessage("", msgId, parser, validator, report);
    else
        validatePokerLobbyThinMessage("", msgId, parser, validator, report);
}

const FuzzThinRead reads[] = {
    readValue<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA>,
    readValue<GlobalPublisher::Protocol_MSG_GLOBALPUBLISHER_ADMIN_REREAD_INIDATA_REPLY>,
    readValue<GlobalPublisher::ServerBuildInfo>,
    readValue<GlobalPublisher::ServerTimeInfo>,
    readValue<GlobalPublisher::DataMiningInfo>,
    readValue<GlobalPublisher::ServerEntry>,
    readValue<GlobalPublisher::VessinDataList>,
    readValue<GlobalPublisher::HelpSupportPortalList>,
    readValue<GlobalPublisher::MinClientVersionList>,
    readValue<GlobalPublisher::FeaturesVisibility>,
    readValue<LobbyTableCapacity>,
    readValue<LobbyCounts>,
    readValue<BrandImgsThin::BrandImage>,
    readValue<BrandImgsThin::BrandImages>,
    readValue<fuzzthin::Protocol_MSG_FUZZ_VECTORS>,
    &byEntry,
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzThinInput(data, size, reads);
}
