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

// The source that the table protocol's checks name in their error texts and reports.
inline constexpr const char* tableProtocolSource = "protocols/viruv/TableClientProtocols_thin";

// A row of a table class's field list; its line is the line of the row.
template <class T, class M>
constexpr Atf::Field<T, M, Atf::FieldForms<M>> tableField(const char* name, M T::*member, int line = __builtin_LINE())
{
    return Atf::field(name, member, tableProtocolSource, line);
}

// One playing card: two bytes, suit then rank. A cleared card is suit '0', rank 0.
struct Card : Atf::ThinStruct<Card>
{
    char suit = '0';
    uint8_t rank = 0;

    static constexpr auto atfFields()
    {
        using M = Card;
        return std::tuple{tableField("suit", &M::suit), tableField("rank", &M::rank)};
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
        return std::tuple{tableField("fppFactor", &M::fppFactor), tableField("sites", &M::sites),
                          tableField("happyHourEndTime", &M::happyHourEndTime)};
    }
};

struct NameValue : Atf::ThinStruct<NameValue>
{
    WipedPString name;
    WipedPString value;

    static constexpr auto atfFields()
    {
        using M = NameValue;
        return std::tuple{tableField("name", &M::name), tableField("value", &M::value)};
    }
};

struct NameValueSection : Atf::ThinStruct<NameValueSection>
{
    WipedPString name;
    std::vector<NameValue> items;

    static constexpr auto atfFields()
    {
        using M = NameValueSection;
        return std::tuple{tableField("name", &M::name), tableField("items", &M::items)};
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
        return std::tuple{tableField("sections", &M::sections)};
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
        return std::tuple{tableField("startTime", &M::startTime),
                          tableField("clubId", &M::clubId),
                          tableField("clubName", &M::clubName),
                          tableField("tournId", &M::tournId),
                          tableField("tournName", &M::tournName),
                          tableField("gameType", &M::gameType),
                          tableField("isHiLo", &M::isHiLo),
                          tableField("buyin", &M::buyin),
                          tableField("rake", &M::rake),
                          tableField("knockoutBounty", &M::knockoutBounty),
                          tableField("numPlayers", &M::numPlayers),
                          tableField("isRegistered", &M::isRegistered),
                          tableField("limit", &M::limit),
                          tableField("currency", &M::currency),
                          tableField("isPlayMoney", &M::isPlayMoney),
                          tableField("maxPlayers", &M::maxPlayers),
                          tableField("tournState", &M::tournState),
                          tableField("server", &M::server),
                          tableField("serverObject", &M::serverObject),
                          tableField("flags", &M::flags)};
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
