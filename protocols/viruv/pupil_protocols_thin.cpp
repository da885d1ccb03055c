#include "protocols/viruv/pupil_protocols_thin.h"

#include <algorithm>

#include "protocols/thinatfwalkers.h"

template void Atf::ThinStruct<TableClientProtocols::PupilVisibility, Atf::NestedBodyWithDefault>::clear();
template bool Atf::ThinStruct<TableClientProtocols::PupilVisibility, Atf::NestedBodyWithDefault>::equals(
    const TableClientProtocols::PupilVisibility&) const;
template struct Atf::ThinStruct<TableClientProtocols::PupilSample, Atf::NestedBodyWithDefault>;
template struct Atf::ThinStruct<TableClientProtocols::PupilGameInfo>;
template struct Atf::ThinStruct<TableClientProtocols::PupilCounts>;

namespace
{
// Writes what fill composes as one nested body: marker, length, content.
template <class Fill>
void composeNested(CommMsgBody& body, Fill fill)
{
    size_t lengthPos;
    body.composeBYTE(0xFF).composeUINT32Placeholder(0, lengthPos);
    const size_t start = body._size();
    fill();
    body.patchUINT32(lengthPos, static_cast<uint32_t>(body._size() - start));
}

// The closing checks of a nested body read through sub; outer already stands behind it.
void closeNested(const char* path, const AtfNestedBodyParser& sub, const CommMsgParser& outer, PString& report,
                 int line)
{
    AtfValidator::insufficientSpaceText(path, sub, outer._shift(), __FILE__, line);
    if (sub._shift() != sub.end)
        AtfValidator::appendUnparsedBytes(report, path, sub);
}
}

namespace TableClientProtocols
{
const char* PupilVisibility::toTraceString(PString& out) const
{
    if (Atf::detail::refreshDefaultMarker(*this))
        return out.append("{}").c_str();
    out.append("{brand=").appendUint(brand).append(",site=").appendUint(site);
    out.append(",excludeCountries=").appendUint(excludeCountries ? 1 : 0).append(",countries=[");
    for (size_t i = 0; i < countries.size(); ++i)
        out.append(i ? ",\"" : "\"").append(countries[i]).appendChar('"');
    return out.append("],criteria=").append(criteria).appendChar('}').c_str();
}

void PupilVisibility::composeMsg(CommMsgBody& body) const
{
    composeNested(body, [&] {
        if (Atf::detail::refreshDefaultMarker(*this))
            return;
        body.composeUINT32(brand).composeUINT32(site);
        composeNested(body, [&] {
            body.composeBOOL(excludeCountries).composeUINT32(static_cast<uint32_t>(countries.size()));
            for (const Atf::WipedPString& country : countries)
                body.composeString(country.c_str());
        });
        body.composeString(criteria.c_str());
    });
}

void PupilVisibility::parseMsg(CommMsgParser& parser)
{
    CommMsgBody nested;
    parser.parseMsgBody(nested);
    atfIsDefault = nested._size() == 0;
    if (atfIsDefault)
        return;
    CommMsgParser fields(nested);
    fields.parseUINT32(brand).parseUINT32(site);
    CommMsgBody inner;
    fields.parseMsgBody(inner);
    CommMsgParser list(inner);
    uint32_t count;
    list.parseBOOL(excludeCountries).parseUINT32(count);
    countries.clear();
    countries.reserve(std::min<size_t>(count, Atf::maxVectorReserve));
    for (uint32_t i = 0; i < count; ++i)
        list.parseStringPN(countries.emplace_back(), 0, "countries");
    fields.parseStringPN(criteria, 0, "criteria");
}

void PupilVisibility::validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path,
                                   PString& report)
{
    AtfNestedBodyParser sub(parser);
    AtfValidator::openNestedBody(sub, parser);
    parser.skipMsgBody();
    if (sub.start == sub.end)
        return;
    uint32_t value;
    sub.parseUINT32(value);
    AtfValidator::reportInt(path, "brand", value, validator, __FILE__, __LINE__);
    sub.parseUINT32(value);
    AtfValidator::reportInt(path, "site", value, validator, __FILE__, __LINE__);

    AtfNestedBodyParser list(sub);
    AtfValidator::openNestedBody(list, sub);
    sub.skipMsgBody();
    bool exclude;
    list.parseBOOL(exclude);
    AtfValidator::reportInt(path, "excludeCountries", exclude, validator, __FILE__, __LINE__);
    uint32_t count;
    list.parseUINT32(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* country;
        list.parseStringN(country, 0, "countries");
    }
    AtfValidator::reportInt(path, "countries", count, validator, __FILE__, __LINE__);
    closeNested(path, list, sub, report, __LINE__);

    const char* criteria;
    sub.parseStringN(criteria, 0, "criteria");
    AtfValidator::reportInt(path, "criteria", static_cast<int64_t>(strlen(criteria)), validator, __FILE__, __LINE__);
    closeNested(path, sub, parser, report, __LINE__);
}
}
