#include "gui/addressreplies.h"

#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t addressFinderEntry = 1;
} // namespace

void AddressMatchesReply::parse(CommMsgParser& parser)
{
    uint32_t count = 0;
    parser.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i) {
        CommMsgBody body;
        parser.parseMsgBody(body);
        CommMsgParser entry(body);
        FoundAddress address;
        entry.parseStringP(address.street)
            .parseStringP(address.city)
            .parseStringP(address.province)
            .parseStringP(address.country)
            .parseStringP(address.zip);
        matches.push_back(std::move(address));
    }
}

void AddressConfigReply::parse(CommMsgParser& parser)
{
    uint32_t count = 0;
    parser.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type = 0;
        parser.parseUINT32(type);
        if (type != addressFinderEntry) {
            parser.skipMsgBody();
            continue;
        }
        CommMsgBody body;
        parser.parseMsgBody(body);
        CommMsgParser entry(body);
        entry.parseBOOL(finderEnabled).parseUINT32(finderTriggers);
    }
}
