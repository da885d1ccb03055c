#include "commextlib/commextobject.h"

#include <cstring>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using UnknownMember = CommExtObjectEx::_CommExtObjectUnknownMember;

// The name no member may have: it names the object itself.
constexpr char reservedMemberName[] = "idObject";

void readValue(CommMsgParser& parser, uint32_t& v)
{
    parser.parseUINT32(v);
}
void readValue(CommMsgParser& parser, uint64_t& v)
{
    parser.parseUINT64(v);
}
void readValue(CommMsgParser& parser, PString& v)
{
    parser.parseStringP(v);
}
void readValue(CommMsgParser& parser, PBlock& v)
{
    parser.parsePBlockAny(v);
}
void readValue(CommMsgParser& parser, CommSrvDate& v)
{
    parser.parseSrvDate(v);
}
void readValue(CommMsgParser& parser, CommSrvTime& v)
{
    parser.parseSrvTime(v);
}

void writeValue(CommMsgBody& body, uint32_t v)
{
    body.composeUINT32(v);
}
void writeValue(CommMsgBody& body, uint64_t v)
{
    body.composeUINT64(v);
}
void writeValue(CommMsgBody& body, const PString& v)
{
    body.composeString(v.c_str());
}
void writeValue(CommMsgBody& body, const PBlock& v)
{
    body.composePBlock(v);
}
void writeValue(CommMsgBody& body, const CommSrvDate& v)
{
    body.composeSrvDate(v);
}
void writeValue(CommMsgBody& body, const CommSrvTime& v)
{
    body.composeSrvTime(v);
}

template <class Member>
std::unique_ptr<UnknownMember> makeMember(const PString& name)
{
    return std::make_unique<Member>(name);
}

// The type of an unknown member by the first letter of its name.
struct UnknownKind
{
    char letter;
    std::unique_ptr<UnknownMember> (*make)(const PString& name);
};
constexpr UnknownKind unknownKinds[] = {
    {'i', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberUINT32>},
    {'a', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberUINT64>},
    {'s', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberString>},
    {'b', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberBlock>},
    {'d', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberDate>},
    {'t', &makeMember<CommExtObjectEx::_CommExtObjectUnknownMemberTime>},
};

std::unique_ptr<UnknownMember> makeUnknownMember(const PString& name)
{
    for (const UnknownKind& kind : unknownKinds) {
        if (kind.letter == name.c_str()[0])
            return kind.make(name);
    }
    PASSERT(false);
    return nullptr;
}
} // namespace

template <class T>
void CommExtObjectEx::_UnknownMemberOf<T>::parse(CommMsgParser& parser)
{
    readValue(parser, value);
}

template <class T>
void CommExtObjectEx::_UnknownMemberOf<T>::compose(CommMsgBody& body) const
{
    writeValue(body, value);
}

template class CommExtObjectEx::_UnknownMemberOf<uint32_t>;
template class CommExtObjectEx::_UnknownMemberOf<uint64_t>;
template class CommExtObjectEx::_UnknownMemberOf<PString>;
template class CommExtObjectEx::_UnknownMemberOf<PBlock>;
template class CommExtObjectEx::_UnknownMemberOf<CommSrvDate>;
template class CommExtObjectEx::_UnknownMemberOf<CommSrvTime>;

const CommExtObjectEx::Members& CommExtObjectEx::getMembers() const
{
    static const Members none;
    return none;
}

const CommExtObjectEx::IntVectors& CommExtObjectEx::getIntVectors() const
{
    static const IntVectors none;
    return none;
}

void CommExtObjectEx::parse(CommMsgParser& parser)
{
    const Members& members = getMembers();
    const IntVectors& intVectors = getIntVectors();
    while (!parser.parseEnded()) {
        PString name;
        parser.parseStringP(name);
        if (name.isEmpty())
            return;
        PASSERT(strcmp(name.c_str(), reservedMemberName) != 0);
        if (auto known = members.find(name); known != members.end()) {
            known->second->parse(*this, parser);
            continue;
        }
        if (auto list = intVectors.find(name); list != intVectors.end()) {
            std::vector<uint32_t>& values = this->*(list->second);
            uint32_t count;
            parser.parseUINT32(count);
            // One value at a time: the count comes from the body and sizes nothing.
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t v;
                parser.parseUINT32(v);
                values.push_back(v);
            }
            continue;
        }
        std::unique_ptr<UnknownMember> member = makeUnknownMember(name);
        member->parse(parser);
        unknown.push_back(std::move(member));
    }
}

void CommExtObjectEx::compose(CommMsgBody& body) const
{
    for (const auto& [name, handler] : getMembers()) {
        body.composeString(name.c_str());
        handler->compose(*this, body);
    }
    for (const auto& [name, pos] : getIntVectors()) {
        const std::vector<uint32_t>& values = this->*pos;
        body.composeString(name.c_str()).composeUINT32(static_cast<uint32_t>(values.size()));
        for (uint32_t v : values)
            body.composeUINT32(v);
    }
    for (const auto& member : unknown) {
        body.composeString(member->name.c_str());
        member->compose(body);
    }
    body.composeString("");
}
