#ifndef commextlib_commextobject_h_included
#define commextlib_commextobject_h_included

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "commextlib/commextcommon.h"
#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;

// The extension library's objects: whatever it owns and deletes through a base pointer (cached
// objects, per-thread data of worker threads, data objects read from member lists).
class CommExtObject
{
public:
    virtual ~CommExtObject() = default;
};

// A data object that travels as a list of named members: STRING name, value; an empty name or the
// end of the body ends the list. Members the derived class does not declare are kept, typed by the
// first letter of their names, and written out again, so a reader that knows fewer members loses
// nothing when it passes the object on.
class CommExtObjectEx : public CommExtObject
{
public:
    // Reads and writes one known member's value in the object.
    class _MemberHandler
    {
    public:
        virtual ~_MemberHandler() = default;
        virtual void parse(CommExtObjectEx& obj, CommMsgParser& parser) const = 0;
        virtual void compose(const CommExtObjectEx& obj, CommMsgBody& body) const = 0;
    };

    // A list member: a vector of UINT32 inside the derived object.
    using IntVectorPos = std::vector<uint32_t> CommExtObjectEx::*;

    // Known members by name (byte-wise order); the handlers are not owned.
    using Members = std::map<PString, const _MemberHandler*, CommExtTextLess>;
    using IntVectors = std::map<PString, IntVectorPos, CommExtTextLess>;

    // A member the reader does not know: its name and its value as read.
    class _CommExtObjectUnknownMember
    {
    public:
        explicit _CommExtObjectUnknownMember(const PString& name_) : name(name_) {}
        virtual ~_CommExtObjectUnknownMember() = default;
        virtual void parse(CommMsgParser& parser) = 0;
        virtual void compose(CommMsgBody& body) const = 0;

        PString name;
    };
    template <class T>
    class _UnknownMemberOf;
    using _CommExtObjectUnknownMemberUINT32 = _UnknownMemberOf<uint32_t>;
    using _CommExtObjectUnknownMemberUINT64 = _UnknownMemberOf<uint64_t>;
    using _CommExtObjectUnknownMemberString = _UnknownMemberOf<PString>;
    using _CommExtObjectUnknownMemberBlock = _UnknownMemberOf<PBlock>;
    using _CommExtObjectUnknownMemberDate = _UnknownMemberOf<CommSrvDate>;
    using _CommExtObjectUnknownMemberTime = _UnknownMemberOf<CommSrvTime>;

    // The derived class's known members; none by default. The tables outlive every object.
    virtual const Members& getMembers() const;
    virtual const IntVectors& getIntVectors() const;
    // Appends what the member list holds; unknown members read earlier stay. A short body raises
    // PParserError, the reserved name "idObject" or an unknown member of an unknown type PAssert;
    // members read before stay in the object.
    virtual void parse(CommMsgParser& parser);
    // Appends the member list: known members, list members, unknown members, the empty name.
    virtual void compose(CommMsgBody& body) const;

    const std::vector<std::unique_ptr<_CommExtObjectUnknownMember>>& unknownMembers() const { return unknown; }

    // The position of a list member of a derived class.
    template <class Derived>
    static IntVectorPos intVector(std::vector<uint32_t> Derived::*member)
    {
        return static_cast<IntVectorPos>(member);
    }

private:
    std::vector<std::unique_ptr<_CommExtObjectUnknownMember>> unknown; // in reading order
};

template <class T>
class CommExtObjectEx::_UnknownMemberOf final : public CommExtObjectEx::_CommExtObjectUnknownMember
{
public:
    using _CommExtObjectUnknownMember::_CommExtObjectUnknownMember;
    void parse(CommMsgParser& parser) override;
    void compose(CommMsgBody& body) const override;

    T value{};
};

extern template class CommExtObjectEx::_UnknownMemberOf<uint32_t>;
extern template class CommExtObjectEx::_UnknownMemberOf<uint64_t>;
extern template class CommExtObjectEx::_UnknownMemberOf<PString>;
extern template class CommExtObjectEx::_UnknownMemberOf<PBlock>;
extern template class CommExtObjectEx::_UnknownMemberOf<CommSrvDate>;
extern template class CommExtObjectEx::_UnknownMemberOf<CommSrvTime>;

#endif
