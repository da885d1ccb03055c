#ifndef protocols_viruv_tablecommonstructs_thin_h_included
#define protocols_viruv_tablecommonstructs_thin_h_included

#include <cstdint>
#include <vector>

#include "plib/commsrvtime.h"
#include "protocols/thinatfuserdefstructs.h"

// The structures that the table protocol's messages and published structures share. Every table
// class lives in TableClientProtocols; text fields are wiped when cleared or destroyed.
namespace TableClientProtocols
{
using Atf::WipedPString;

// One playing card: two bytes, suit then rank. A cleared card is suit '0', rank 0.
struct Card : Atf::ThinStruct<Card>
{
    char suit = '0';
    uint8_t rank = 0;

    static constexpr auto atfFields()
    {
        using M = Card;
        return std::tuple{Atf::field("suit", &M::suit), Atf::field("rank", &M::rank)};
    }

    // Appends the rank and the suit as a character ("12h"); an unprintable suit as '.' and its
    // number ("12.7"). Used wherever a card is traced.
    const char* toTraceString(PString& out) const;
};

// The FPP factor of a happy-hour notice.
struct FppFactor : Atf::ThinStruct<FppFactor>
{
    uint16_t fppFactor = 0;
    uint32_t sites = 0;
    CommSrvTime happyHourEndTime;

    static constexpr auto atfFields()
    {
        using M = FppFactor;
        return std::tuple{Atf::field("fppFactor", &M::fppFactor), Atf::field("sites", &M::sites),
                          Atf::field("happyHourEndTime", &M::happyHourEndTime)};
    }
};

struct NameValue : Atf::ThinStruct<NameValue>
{
    WipedPString name;
    WipedPString value;

    static constexpr auto atfFields()
    {
        using M = NameValue;
        return std::tuple{Atf::field("name", &M::name), Atf::field("value", &M::value)};
    }
};

struct NameValueSection : Atf::ThinStruct<NameValueSection>
{
    WipedPString name;
    std::vector<NameValue> items;

    static constexpr auto atfFields()
    {
        using M = NameValueSection;
        return std::tuple{Atf::field("name", &M::name), Atf::field("items", &M::items)};
    }

    // The value of the first item named exactly name; null when none is.
    const char* findValue(const char* itemName) const;
    // As findValue, with dflt when no item is named so (an empty value stays empty).
    const char* getValue(const char* itemName, const char* dflt) const;
    // The first such item's value as atoi reads it, or dflt when no item is named so.
    int getIntValue(const char* itemName, int dflt) const;
};

struct NameValueSections : Atf::ThinStruct<NameValueSections>
{
    std::vector<NameValueSection> sections;

    static constexpr auto atfFields()
    {
        using M = NameValueSections;
        return std::tuple{Atf::field("sections", &M::sections)};
    }

    // The first section named exactly name; null when none is.
    const NameValueSection* findSection(const char* sectionName) const;
};

// A scheduled tournament of a home club.
struct HomeClubTournInfo : Atf::ThinStruct<HomeClubTournInfo>
{
    CommSrvTime startTime;
    uint32_t clubId = 0;
    WipedPString clubName;
    uint32_t tournId = 0;
    WipedPString tournName;
    uint8_t gameType = 0;
    bool isHiLo = false;
    uint32_t buyin = 0;
    uint32_t rake = 0;
    uint32_t knockoutBounty = 0;
    uint32_t numPlayers = 0;
    bool isRegistered = false;
    uint8_t limit = 0;
    WipedPString currency;
    bool isPlayMoney = false;
    uint32_t maxPlayers = 0;
    uint32_t tournState = 0;
    WipedPString server;
    WipedPString serverObject;
    uint32_t flags = 0;

    static constexpr auto atfFields()
    {
        using M = HomeClubTournInfo;
        return std::tuple{Atf::field("startTime", &M::startTime),
                          Atf::field("clubId", &M::clubId),
                          Atf::field("clubName", &M::clubName),
                          Atf::field("tournId", &M::tournId),
                          Atf::field("tournName", &M::tournName),
                          Atf::field("gameType", &M::gameType),
                          Atf::field("isHiLo", &M::isHiLo),
                          Atf::field("buyin", &M::buyin),
                          Atf::field("rake", &M::rake),
                          Atf::field("knockoutBounty", &M::knockoutBounty),
                          Atf::field("numPlayers", &M::numPlayers),
                          Atf::field("isRegistered", &M::isRegistered),
                          Atf::field("limit", &M::limit),
                          Atf::field("currency", &M::currency),
                          Atf::field("isPlayMoney", &M::isPlayMoney),
                          Atf::field("maxPlayers", &M::maxPlayers),
                          Atf::field("tournState", &M::tournState),
                          Atf::field("server", &M::server),
                          Atf::field("serverObject", &M::serverObject),
                          Atf::field("flags", &M::flags)};
    }
};
}

extern template struct Atf::ThinStruct<TableClientProtocols::Card>;
extern template struct Atf::ThinStruct<TableClientProtocols::FppFactor>;
extern template struct Atf::ThinStruct<TableClientProtocols::NameValue>;
extern template struct Atf::ThinStruct<TableClientProtocols::NameValueSection>;
extern template struct Atf::ThinStruct<TableClientProtocols::NameValueSections>;
extern template struct Atf::ThinStruct<TableClientProtocols::HomeClubTournInfo>;

#endif
