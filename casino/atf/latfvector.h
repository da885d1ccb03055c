#ifndef casino_atf_latfvector_h_included
#define casino_atf_latfvector_h_included

#include <algorithm>
#include <cstdint>
#include <vector>

#include "casino/atf/atfrecord.h"
#include "protocols/thinatfuserdefstructs.h"

namespace Atf
{
// The vector of the full pattern: N is the width of its count on the wire (1 or 4 bytes). The
// maximum element count is an argument of each read (0: none), never a property of the vector.
template <class T, int N>
class LAtfVector : public std::vector<T>
{
    static_assert(N == 1 || N == 4, "a count of one or four bytes");

public:
    using CountType = std::conditional_t<N == 1, uint8_t, uint32_t>;
    using std::vector<T>::vector;

    // The count must equal the elements that follow it: a vector of width 1 with more than 255
    // elements is refused.
    void composeMsg(CommMsgBody& body, bool composeFlag = true) const;
    void parseMsg(CommMsgParser& parser, size_t maxSize = 0, const char* fieldName = "");
    // Appends "[" the element traces joined by "," "]"; strings between double quotes.
    const char* toTraceString(PString& out) const;
    bool equals(const LAtfVector& other) const;
};

namespace detail
{
template <class E>
void traceElement(PString& out, const E& e)
{
    if constexpr (std::is_same_v<E, PString>)
        out.appendChar('"').append(e).appendChar('"');
    else
        FieldForms<E>::trace(out, e);
}

// Validates one element in place: records field by field under path, basic kinds read unreported.
template <class E, class P>
void validateVectorElement(P& parser, AtfValidator* validator, const char* path, PString& report)
{
    using F = FieldForms<E>;
    if constexpr (F::validateKind == ValidateKind::composite)
        F::validate(parser, validator, path, report, nullptr, 0, E{});
    else if constexpr (F::validateKind == ValidateKind::silent)
        F::validateSkip(parser);
    else
        F::validateValue(parser, "");
}
}

template <class T, int N>
void LAtfVector<T, N>::composeMsg(CommMsgBody& body, bool composeFlag) const
{
    PASSERT(this->size() <= std::numeric_limits<CountType>::max());
    detail::composeNumber(body, static_cast<CountType>(this->size()));
    for (const T& e : *this)
        detail::composeValue<FieldForms<T>>(body, e, composeFlag);
}

template <class T, int N>
void LAtfVector<T, N>::parseMsg(CommMsgParser& parser, size_t maxSize, const char* fieldName)
{
    vectorParseMessage<CountType>(static_cast<std::vector<T>&>(*this), parser, maxSize, fieldName);
}

template <class T, int N>
const char* LAtfVector<T, N>::toTraceString(PString& out) const
{
    out.appendChar('[');
    for (size_t i = 0; i < this->size(); ++i)
    {
        if (i)
            out.appendChar(',');
        detail::traceElement(out, (*this)[i]);
    }
    return out.appendChar(']').c_str();
}

template <class T, int N>
bool LAtfVector<T, N>::equals(const LAtfVector& other) const
{
    return this->size() == other.size() && std::equal(this->begin(), this->end(), other.begin(), [](const T& a, const T& b) {
               return FieldForms<T>::equals(a, b);
           });
}

template <class T, int N>
struct FieldForms<LAtfVector<T, N>>
{
    using V = LAtfVector<T, N>;
    static constexpr ValidateKind validateKind = ValidateKind::composite;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const V& v, bool composeFlag = true) { v.composeMsg(body, composeFlag); }
    static void parse(CommMsgParser& parser, V& v, const char*) { v.parseMsg(parser, 0, ""); }
    static void trace(PString& out, const V& v) { v.toTraceString(out); }
    static bool equals(const V& a, const V& b) { return a.equals(b); }
    static void clear(V& v, const V&) { v.clear(); }
    // The elements under path (a record's fields as path + "." + field, no index), then the count
    // reported under path.
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                         int line, const V&)
    {
        typename V::CountType count;
        detail::parseNumber(parser, count);
        for (typename V::CountType i = 0; i < count; ++i)
            detail::validateVectorElement<T>(parser, validator, path, report);
        detail::reportCount(count, validator, path, file, line);
    }
};
}

#endif
