#ifndef protocols_thinatfwalkers_h_included
#define protocols_thinatfwalkers_h_included

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "protocols/thinatfstruct.h"

// The walkers behind Atf::ThinStruct and Atf::ThinMessage. Each takes the rows of a field list as
// compile-time constants, so a walk compiles to the same code as the fields written out by hand.
// Included only by the .cpp of a family, which instantiates the bases of its classes.
namespace Atf::detail
{
template <class T>
inline constexpr size_t fieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(atfFieldsOf<T>)>>;

// Calls step(integral_constant<I>) for each row in order while it returns true; false when a step stopped.
template <class T, class Step>
constexpr bool walkRows(Step&& step)
{
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return (step(std::integral_constant<size_t, I>{}) && ...);
    }(std::make_index_sequence<fieldCount<T>>{});
}

template <class A, class B>
constexpr bool sameMember(A a, B b)
{
    if constexpr (std::is_same_v<A, B>)
        return a == b;
    else
        return false;
}

// The index of the row a condition of row I names.
template <class T, size_t I>
constexpr size_t conditionIndex()
{
    constexpr auto member = std::get<I>(atfFieldsOf<T>).cond.member;
    size_t found = I;
    [&]<size_t... J>(std::index_sequence<J...>) {
        ((sameMember(std::get<J>(atfFieldsOf<T>).member, member) ? (found = J) : 0), ...);
    }(std::make_index_sequence<I>{});
    return found;
}

template <class Row, class T>
bool present(const Row& row, const T& obj)
{
    if constexpr (Row::conditional)
        return row.cond.test(static_cast<int64_t>(obj.*(row.cond.member)));
    else
        return true;
}

template <class T>
void clearFields(T& obj)
{
    const T& def = T::defaults();
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using F = typename std::remove_cvref_t<decltype(row)>::Forms;
        F::clear(obj.*row.member, def.*row.member);
        return true;
    });
}

template <class T>
bool equalFields(const T& a, const T& b)
{
    return walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using F = typename std::remove_cvref_t<decltype(row)>::Forms;
        return F::equals(a.*row.member, b.*row.member);
    });
}

template <class T>
void composeFields(const T& obj, CommMsgBody& body)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using F = typename std::remove_cvref_t<decltype(row)>::Forms;
        if (present(row, obj))
            F::compose(body, obj.*row.member);
        return true;
    });
}

// Stops at an end mark when the parser has reached the end of its body.
template <class T>
void parseFields(T& obj, CommMsgParser& parser)
{
    walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using F = typename std::remove_cvref_t<decltype(row)>::Forms;
        if constexpr (row.endMarkBefore)
            if (parser.parseEnded())
                return false;
        if (present(row, obj))
            F::parse(parser, obj.*row.member, row.name);
        return true;
    });
}

// The text written before a field's value: "{name=" when it opens a structure, else ",name=".
template <size_t N>
struct Label
{
    char text[N];
};
template <class T, size_t I, bool opening>
constexpr auto makeLabel()
{
    constexpr const char* name = std::get<I>(atfFieldsOf<T>).name;
    constexpr size_t length = std::char_traits<char>::length(name);
    Label<length + 3> label{};
    label.text[0] = opening ? '{' : ',';
    for (size_t i = 0; i < length; ++i)
        label.text[i + 1] = name[i];
    label.text[length + 1] = '=';
    return label;
}
template <class T, size_t I, bool opening>
inline constexpr auto labelOf = makeLabel<T, I, opening>();

template <class T>
constexpr bool anyConditional()
{
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return (std::remove_cvref_t<decltype(std::get<I>(atfFieldsOf<T>))>::conditional || ...);
    }(std::make_index_sequence<fieldCount<T>>{});
}

// The trace value of row I of T: the value's own trace form.
struct ThinTracer
{
    template <class T, size_t I, class V>
    static void trace(PString& out, const V& v)
    {
        std::tuple_element_t<I, std::remove_cvref_t<decltype(atfFieldsOf<T>)>>::Forms::trace(out, v);
    }
};

// ",name=value" per present field; a structure's first field opens it with "{name=value". A
// structure whose fields may be absent finds its first field at run time. Tracer writes the values.
template <class T, bool structure, class Tracer = ThinTracer>
void traceFields(const T& obj, PString& out)
{
    if constexpr (structure && (anyConditional<T>() || fieldCount<T> == 0))
    {
        out.appendChar('{');
        bool first = true;
        walkRows<T>([&](auto i) {
            constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
            if (!present(row, obj))
                return true;
            out.append(labelOf<T, i, false>.text + (first ? 1 : 0));
            first = false;
            Tracer::template trace<T, i>(out, obj.*row.member);
            return true;
        });
    }
    else
        walkRows<T>([&](auto i) {
            constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
            if (present(row, obj))
            {
                out.append(labelOf<T, i, structure && i == 0>.text);
                Tracer::template trace<T, i>(out, obj.*row.member);
            }
            return true;
        });
}

// Checks a value of row I against its declared limit (or reports it) under name; gives it back as
// the conditions of later rows see it.
template <class T, size_t I>
int64_t checkValue(const char* name, int64_t v, AtfValidator* validator)
{
    constexpr const auto& row = std::get<I>(atfFieldsOf<T>);
    if constexpr (row.limit == Limit::max)
        AtfValidator::checkMax(name, row.name, v, row.maxValue, validator, row.file, row.line);
    else if constexpr (row.limit == Limit::min)
        AtfValidator::checkMin(name, row.name, v, row.minValue, validator, row.file, row.line);
    else if constexpr (row.limit == Limit::range)
        AtfValidator::checkRange(name, row.name, v, row.minValue, row.maxValue, validator, row.file, row.line);
    else
        AtfValidator::reportInt(name, row.name, v, validator, row.file, row.line);
    return v;
}
template <class T, size_t I>
int64_t checkValue(const char* name, uint64_t v, AtfValidator* validator)
{
    constexpr const auto& row = std::get<I>(atfFieldsOf<T>);
    AtfValidator::reportUint64(name, row.name, v, validator, row.file, row.line);
    return static_cast<int64_t>(v);
}

// Reads, checks and reports the fields under name; false when an end mark stopped the walk.
template <class T, class P>
bool validateFields(P& parser, AtfValidator* validator, const char* name, PString& report)
{
    // The values read so far, for the conditions of later fields; a field not read counts as 0.
    [[maybe_unused]] int64_t seen[fieldCount<T> ? fieldCount<T> : 1] = {};
    return walkRows<T>([&](auto i) {
        constexpr const auto& row = std::get<i>(atfFieldsOf<T>);
        using Row = std::remove_cvref_t<decltype(row)>;
        using F = typename Row::Forms;
        if constexpr (row.endMarkBefore)
            if (atEnd(parser))
                return false;
        if constexpr (Row::conditional)
        {
            static_assert(conditionIndex<T, i>() < i, "a condition names an earlier field");
            if (!row.cond.test(seen[conditionIndex<T, i>()]))
                return true;
        }
        if constexpr (F::validateKind == ValidateKind::value)
            seen[i] = checkValue<T, i>(name, F::validateValue(parser, row.name), validator);
        else if constexpr (F::validateKind == ValidateKind::uint64)
            seen[i] = checkValue<T, i>(name, F::validateValue(parser, row.name), validator);
        else if constexpr (F::validateKind == ValidateKind::silent)
            F::validateSkip(parser);
        else
        {
            const FieldPath path(name, row.name);
            F::validate(parser, validator, path.c_str(), report, row.file, row.line, T::defaults().*row.member);
        }
        return true;
    });
}

// The declaration of the last field: where a structure's closing checks are reported.
template <class T>
constexpr const auto& lastRow()
{
    return std::get<fieldCount<T> - 1>(atfFieldsOf<T>);
}

template <class T>
constexpr bool hasDefaultMarker = std::is_same_v<typename T::AtfTravel, NestedBodyWithDefault>;

// Whether obj travels as the default: a set marker is checked against a default-constructed T,
// a cleared one stays cleared.
template <class T>
bool refreshDefaultMarker(const T& obj)
{
    if (obj.atfIsDefault)
        obj.atfIsDefault = obj.equals(T::defaults());
    return obj.atfIsDefault;
}
}

namespace Atf
{
template <class T, class Travel>
inline const T& ThinStruct<T, Travel>::defaults()
{
    static const T def{};
    return def;
}

template <class T, class Travel>
inline void ThinStruct<T, Travel>::clear()
{
    T& self = static_cast<T&>(*this);
    detail::clearFields(self);
    if constexpr (detail::hasDefaultMarker<T>)
        self.atfIsDefault = true;
}

template <class T, class Travel>
inline bool ThinStruct<T, Travel>::equals(const T& other) const
{
    return detail::equalFields(static_cast<const T&>(*this), other);
}

template <class T, class Travel>
inline const char* ThinStruct<T, Travel>::toTraceString(PString& out) const
{
    const T& self = static_cast<const T&>(*this);
    if constexpr (detail::hasDefaultMarker<T>)
        if (detail::refreshDefaultMarker(self))
            return out.append("{}").c_str();
    detail::traceFields<T, true>(self, out);
    return out.appendChar('}').c_str();
}

template <class T, class Travel>
inline void ThinStruct<T, Travel>::composeMsg(CommMsgBody& body) const
{
    const T& self = static_cast<const T&>(*this);
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::composeFields(self, body);
    else
    {
        // The nested body is written in place: marker, length placeholder, fields, length.
        size_t lengthPos;
        body.composeBYTE(0xFF).composeUINT32Placeholder(0, lengthPos);
        const size_t start = body._size();
        if constexpr (detail::hasDefaultMarker<T>)
            if (detail::refreshDefaultMarker(self))
                return;
        detail::composeFields(self, body);
        body.patchUINT32(lengthPos, static_cast<uint32_t>(body._size() - start));
    }
}

template <class T, class Travel>
inline void ThinStruct<T, Travel>::parseMsg(CommMsgParser& parser)
{
    T& self = static_cast<T&>(*this);
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::parseFields(self, parser);
    else
    {
        CommMsgBody nested;
        parser.parseMsgBody(nested);
        if constexpr (detail::hasDefaultMarker<T>)
        {
            self.atfIsDefault = nested._size() == 0;
            if (self.atfIsDefault)
                return;
        }
        CommMsgParser inner(nested);
        detail::parseFields(self, inner);
    }
}

template <class T, class Travel>
inline void ThinStruct<T, Travel>::validateBody(CommMsgParser& parser, AtfValidator* validator, const char* path,
                                         PString& report)
{
    if constexpr (std::is_same_v<Travel, InlineBody>)
        detail::validateFields<T>(parser, validator, path, report);
    else
    {
        AtfNestedBodyParser sub(parser);
        AtfValidator::openNestedBody(sub, parser);
        parser.skipMsgBody();
        if constexpr (detail::hasDefaultMarker<T>)
            if (sub.start == sub.end)
                return;
        if (!detail::validateFields<T>(sub, validator, path, report))
            return;
        constexpr const auto& last = detail::lastRow<T>();
        AtfValidator::insufficientSpaceText(path, sub, parser._shift(), last.file, last.line);
        if (sub._shift() != sub.end)
            AtfValidator::appendUnparsedBytes(report, path, sub);
    }
}

template <class T>
inline const T& ThinMessage<T>::defaults()
{
    static const T def{};
    return def;
}

template <class T>
inline void ThinMessage<T>::clear()
{
    detail::clearFields(static_cast<T&>(*this));
}

template <class T>
inline bool ThinMessage<T>::equals(const T& other) const
{
    return detail::equalFields(static_cast<const T&>(*this), other);
}

template <class T>
inline const char* ThinMessage<T>::toTraceString(PString& out) const
{
    emptyText(out);
    out.append("msgid=").append(T::msgName).appendChar('(').appendUint(T::msgId).appendChar(')');
    detail::traceFields<T, false>(static_cast<const T&>(*this), out);
    return out.c_str();
}

template <class T>
inline void ThinMessage<T>::composeMsg(CommMsgBody& body) const
{
    detail::composeFields(static_cast<const T&>(*this), body);
}

template <class T>
inline void ThinMessage<T>::parseMsg(CommMsgParser& parser)
{
    detail::parseFields(static_cast<T&>(*this), parser);
}

template <class T>
inline void ThinMessage<T>::validateBody(CommMsgParser& parser, AtfValidator* validator, PString& report)
{
    if (validator)
    {
        if (!validator->wantsMessage(T::msgName))
            return;
        if (!validator->wantsFields(T::msgName))
            validator = nullptr;
    }
    if (!detail::validateFields<T>(parser, validator, T::msgName, report))
        return;
    if (!parser.parseEnded())
        AtfValidator::appendUnparsedBytes(report, T::msgName, parser);
}
}

#endif
