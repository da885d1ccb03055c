#ifndef protocols_viruv_pupil_protocols_thin_h_included
#define protocols_viruv_pupil_protocols_thin_h_included

#include <cstdint>
#include <vector>

#include "casino/atf/atfi18npstring.h"
#include "plib/pstring.h"
#include "protocols/thinatfuserdefstructs.h"

// The pupil lobby's game entries: each leaf of its publication holds one PupilGameInfo.
namespace TableClientProtocols
{
// Who may see an entry. brand and site are bit masks of brands and sites; countries is sorted in
// byte order and lists the countries shut out (excludeCountries) or the only ones let in; an empty
// criteria lets every user pass. On the wire excludeCountries and countries sit in a nested body of
// their own, and countries trace in double quotes, so the four binary and text operations are
// written out here; clear and equals are the pattern's.
struct PupilVisibility : Atf::ThinStruct<PupilVisibility, Atf::NestedBodyWithDefault>
{
    uint32_t brand = 0;
    uint32_t site = 0;
    bool excludeCountries = false;
    std::vector<Atf::WipedPString> countries;
    Atf::WipedPString criteria;

    static constexpr auto atfFields()
    {
        using M = PupilVisibility;
        return std::tuple{Atf::field("brand", &M::brand), Atf::field("site", &M::site),
                          Atf::field("excludeCountries", &M::excludeCountries),
                          Atf::field("countries", &M::countries), Atf::field("criteria", &M::criteria)};
    }

    const char* toTraceString(PString& out) const;
    void composeMsg(CommMsgBody& body) const;
    void parseMsg(CommMsgParser& parser);
    static void validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path, PString& report);
};

// A sample tournament of the entry and the server object that runs it.
struct PupilSample : Atf::ThinStruct<PupilSample, Atf::NestedBodyWithDefault>
{
    uint32_t tournId = 0;
    Atf::WipedPString serverAddr;
    Atf::WipedPString serverObject;

    static constexpr auto atfFields()
    {
        using M = PupilSample;
        return std::tuple{Atf::field("tournId", &M::tournId), Atf::field("serverAddr", &M::serverAddr),
                          Atf::field("serverObject", &M::serverObject)};
    }
};

// One game entry. Nothing follows a false visible on the wire; the three flag words at the end may
// be missing (all three together).
struct PupilGameInfo : Atf::ThinStruct<PupilGameInfo>
{
    bool visible = false;
    bool regOpen = false;
    uint32_t gameId = 0;
    PupilVisibility visibility;
    PupilSample sample;
    I18nPString name;
    uint8_t handType = 0;
    uint8_t structure = 0;
    bool isHiLo = false;
    uint8_t speedDisplay = 0;
    bool isPlayMoney = false;
    Atf::WipedPString currency;
    int64_t buyIn = 0;
    int64_t rake = 0;
    int64_t prizePool = 0;
    uint8_t prizePoolUnit = 0;
    int64_t prizePoolMoneyValue = 0;
    uint8_t playerPerTable = 0;
    uint32_t minPlayers = 0;
    uint8_t maxUserRequests = 0;
    I18nPString customSpeedDisplayName;
    uint32_t tournFlags = 0;
    uint64_t tournFlags2 = 0;
    uint32_t tournFlagsServInt = 0;

    static constexpr auto atfFields()
    {
        using M = PupilGameInfo;
        constexpr auto ifVisible = [](auto row) { return row.when(&M::visible, Atf::nonZero); };
        return std::tuple{Atf::field("visible", &M::visible),
                          ifVisible(Atf::field("regOpen", &M::regOpen)),
                          ifVisible(Atf::field("gameId", &M::gameId)),
                          ifVisible(Atf::field("visibility", &M::visibility)),
                          ifVisible(Atf::field("sample", &M::sample)),
                          ifVisible(Atf::field("name", &M::name)),
                          ifVisible(Atf::field("handType", &M::handType)),
                          ifVisible(Atf::field("structure", &M::structure)),
                          ifVisible(Atf::field("isHiLo", &M::isHiLo)),
                          ifVisible(Atf::field("speedDisplay", &M::speedDisplay)),
                          ifVisible(Atf::field("isPlayMoney", &M::isPlayMoney)),
                          ifVisible(Atf::field("currency", &M::currency)),
                          ifVisible(Atf::field("buyIn", &M::buyIn)),
                          ifVisible(Atf::field("rake", &M::rake)),
                          ifVisible(Atf::field("prizePool", &M::prizePool)),
                          ifVisible(Atf::field("prizePoolUnit", &M::prizePoolUnit)),
                          ifVisible(Atf::field("prizePoolMoneyValue", &M::prizePoolMoneyValue)),
                          ifVisible(Atf::field("playerPerTable", &M::playerPerTable)),
                          ifVisible(Atf::field("minPlayers", &M::minPlayers)),
                          ifVisible(Atf::field("maxUserRequests", &M::maxUserRequests)),
                          ifVisible(Atf::field("customSpeedDisplayName", &M::customSpeedDisplayName)),
                          ifVisible(Atf::field("tournFlags", &M::tournFlags).endMark()),
                          ifVisible(Atf::field("tournFlags2", &M::tournFlags2)),
                          ifVisible(Atf::field("tournFlagsServInt", &M::tournFlagsServInt))};
    }
};

// Users and games of the pupil lobby.
struct PupilCounts : Atf::ThinStruct<PupilCounts>
{
    uint32_t numUsersWaiting = 0;
    uint32_t numUsersPlaying = 0;
    uint32_t numUsersRegistered = 0;
    uint32_t numDistinctUsersWaiting = 0;
    uint32_t numActiveGames = 0;

    static constexpr auto atfFields()
    {
        using M = PupilCounts;
        return std::tuple{Atf::field("numUsersWaiting", &M::numUsersWaiting),
                          Atf::field("numUsersPlaying", &M::numUsersPlaying),
                          Atf::field("numUsersRegistered", &M::numUsersRegistered),
                          Atf::field("numDistinctUsersWaiting", &M::numDistinctUsersWaiting),
                          Atf::field("numActiveGames", &M::numActiveGames)};
    }
};
}

extern template void Atf::ThinStruct<TableClientProtocols::PupilVisibility, Atf::NestedBodyWithDefault>::clear();
extern template bool Atf::ThinStruct<TableClientProtocols::PupilVisibility, Atf::NestedBodyWithDefault>::equals(
    const TableClientProtocols::PupilVisibility&) const;
extern template struct Atf::ThinStruct<TableClientProtocols::PupilSample, Atf::NestedBodyWithDefault>;
extern template struct Atf::ThinStruct<TableClientProtocols::PupilGameInfo>;
extern template struct Atf::ThinStruct<TableClientProtocols::PupilCounts>;

#endif
