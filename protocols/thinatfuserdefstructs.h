#ifndef protocols_thinatfuserdefstructs_h_included
#define protocols_thinatfuserdefstructs_h_included

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "plib/pblock.h"
#include "plib/perror.h"
#include "protocols/thinatfstruct.h"

// The vectors of the thin protocols: counted (std::vector, count of 1, 2 or 4 bytes), zero-terminated
// (std::vector, W zero bytes after the last element) and special-terminator (VectorWithSpecialTerminator).
// Parse operations take a maximum size (0: none) and a name for the error texts.

namespace Atf
{
// Elements reserved before a counted read, whatever count the wire gives.
inline constexpr size_t maxVectorReserve = 8192;

// PAssert unless text is a non-empty terminator text without ','.
void checkTerminatorText(const char* text);
// The bytes of a terminator text, two hexadecimal digits a byte; PAssert on a bad digit or an odd length.
void decodeTerminator(const char* text, PBlock& out);

namespace detail
{
inline size_t bytesLeft(const CommMsgParser& parser)
{
    const size_t size = parser.getMsgBody()._size();
    return parser._shift() < size ? size - parser._shift() : 0;
}
inline size_t bytesLeft(const AtfNestedBodyParser& parser)
{
    return parser._shift() < parser.end ? parser.end - parser._shift() : 0;
}
inline const uint8_t* nextBytes(const CommMsgParser& parser)
{
    return parser.getMsgBody()._readPtr() + parser._shift();
}

// Of the next W bytes, one that is there and not zero.
template <size_t W, class P>
bool zeroTerminatedElementFollows(const P& parser)
{
    const size_t n = std::min(W, bytesLeft(parser));
    const uint8_t* next = nextBytes(parser);
    return std::any_of(next, next + n, [](uint8_t b) { return b != 0; });
}

template <class P>
bool terminatorFollows(const P& parser, const PBlock& terminator)
{
    return bytesLeft(parser) >= terminator.size() && memcmp(nextBytes(parser), terminator.ptr(), terminator.size()) == 0;
}

inline void readTerminatorBytes(CommMsgParser& parser, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t b;
        parser.parseBYTE(b);
    }
}

[[noreturn]] void throwVectorTooBig(const char* name, uint64_t count, size_t maxSize);
[[noreturn]] void throwVectorTooBig(const char* name, size_t maxSize);

template <class E>
E parseElement(CommMsgParser& parser)
{
    E e{};
    FieldForms<E>::parse(parser, e, "");
    return e;
}

// A structure element is validated under path; a basic one is skipped.
template <class E, class P>
void validateElement(P& parser, AtfValidator* validator, const char* path, PString& report)
{
    if constexpr (ThinStructType<E>)
        FieldForms<E>::validate(parser, validator, path, report, nullptr, 0, E::defaults());
    else
    {
        static_assert(FieldForms<E>::wireWidth > 0, "a basic vector element has a fixed width");
        parser.skip(FieldForms<E>::wireWidth);
    }
}

inline void reportCount(uint64_t count, AtfValidator* validator, const char* path, const char* file, int line)
{
    if (validator)
        validator->onValue(static_cast<int64_t>(count), path, file, line);
}

// Appends elements while follows(); an element that ends the body is the error formatError.
template <class T, class Follows>
void parseUntilTerminator(std::vector<T>& v, CommMsgParser& parser, size_t maxSize, const char* name,
                          const char* formatError, Follows follows)
{
    while (follows())
    {
        T e = parseElement<T>(parser);
        if (parser.parseEnded())
            throw PParserError(formatError);
        if (maxSize && v.size() >= maxSize)
            throwVectorTooBig(name, maxSize);
        v.push_back(std::move(e));
    }
}

// Validates elements while follows() and gives their count; as parseUntilTerminator.
template <class T, class P, class Follows>
uint64_t validateUntilTerminator(P& parser, AtfValidator* validator, const char* path, PString& report,
                                 const char* formatError, Follows follows)
{
    uint64_t count = 0;
    while (follows())
    {
        validateElement<T>(parser, validator, path, report);
        ++count;
        if (atEnd(parser))
            throw PParserError(formatError);
    }
    return count;
}

// The wire width of an element's first field: the terminator width of a zero-terminated vector.
template <class E>
constexpr size_t firstFieldWidth()
{
    if constexpr (ThinStructType<E>)
        return std::tuple_element_t<0, std::remove_cvref_t<decltype(atfFieldsOf<E>)>>::Forms::wireWidth;
    else
        return FieldForms<E>::wireWidth;
}
}
}

// Elements until the terminator bytes; the terminator text (two hexadecimal digits a byte, e.g.
// "FF") must outlive the vector: the generated structure passes a literal. Assignment requires both
// sides to have the same terminator.
template <class T>
class VectorWithSpecialTerminator : public std::vector<T>
{
public:
    explicit VectorWithSpecialTerminator(const char* terminator) : terminatorText(terminator)
    {
        Atf::checkTerminatorText(terminator);
    }
    VectorWithSpecialTerminator(const VectorWithSpecialTerminator&) = default;
    VectorWithSpecialTerminator(VectorWithSpecialTerminator&&) noexcept = default;
    VectorWithSpecialTerminator& operator=(const VectorWithSpecialTerminator& other)
    {
        PASSERT(strcmp(terminatorText, other.terminatorText) == 0);
        std::vector<T>::operator=(other);
        return *this;
    }
    VectorWithSpecialTerminator& operator=(VectorWithSpecialTerminator&& other)
    {
        PASSERT(strcmp(terminatorText, other.terminatorText) == 0);
        std::vector<T>::operator=(std::move(other));
        return *this;
    }

    const char* terminator() const { return terminatorText; }

private:
    const char* terminatorText;
};

template <class CountType, class T>
void vectorParseMessage(std::vector<T>& v, CommMsgParser& parser, size_t maxSize, const char* name)
{
    static_assert(std::is_same_v<CountType, uint8_t> || std::is_same_v<CountType, uint16_t> ||
                  std::is_same_v<CountType, uint32_t>);
    v.clear();
    CountType count;
    Atf::detail::parseNumber(parser, count);
    if (maxSize && count > maxSize)
        Atf::detail::throwVectorTooBig(name, count, maxSize);
    v.reserve(std::min<size_t>(count, Atf::maxVectorReserve));
    for (CountType i = 0; i < count; ++i)
        v.push_back(Atf::detail::parseElement<T>(parser));
}

// W: the wire width of the element's first field.
template <size_t W, class T>
void vector0ParseMessage(std::vector<T>& v, CommMsgParser& parser, size_t maxSize, const char* name)
{
    v.clear();
    Atf::detail::parseUntilTerminator(v, parser, maxSize, name, "vector0ParseMessage: invalid message format!",
                                      [&] { return Atf::detail::zeroTerminatedElementFollows<W>(parser); });
    Atf::detail::readTerminatorBytes(parser, W);
}

template <class T>
void vectorWithSpecialTerminatorParseMessage(VectorWithSpecialTerminator<T>& v, CommMsgParser& parser, size_t maxSize,
                                             const char* name)
{
    v.clear();
    PBlock terminator;
    Atf::decodeTerminator(v.terminator(), terminator);
    Atf::detail::parseUntilTerminator(v, parser, maxSize, name,
                                      "vectorWithSpecialTerminatorParseMessage: invalid message format!",
                                      [&] { return !Atf::detail::terminatorFollows(parser, terminator); });
    Atf::detail::readTerminatorBytes(parser, terminator.size());
}

// Validating reads: elements under path (a structure's fields as path + "." + field, no index), then
// the element count reported under path.
template <class CountType, class T, class P>
void vectorValidateMessage(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                           int line)
{
    CountType count;
    Atf::detail::parseNumber(parser, count);
    for (CountType i = 0; i < count; ++i)
        Atf::detail::validateElement<T>(parser, validator, path, report);
    Atf::detail::reportCount(count, validator, path, file, line);
}

template <size_t W, class T, class P>
void vector0ValidateMessage(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                            int line)
{
    const uint64_t count = Atf::detail::validateUntilTerminator<T>(
        parser, validator, path, report, "vector0ValidateMessage: invalid message format!",
        [&] { return Atf::detail::zeroTerminatedElementFollows<W>(parser); });
    parser.skip(W);
    Atf::detail::reportCount(count, validator, path, file, line);
}

template <class T, class P>
void vectorWithSpecialTerminatorValidateMessage(P& parser, const char* terminatorText, AtfValidator* validator,
                                                const char* path, PString& report, const char* file, int line)
{
    PBlock terminator;
    Atf::decodeTerminator(terminatorText, terminator);
    const uint64_t count = Atf::detail::validateUntilTerminator<T>(
        parser, validator, path, report, "vectorWithSpecialTerminatorValidateMessage: invalid message format!",
        [&] { return !Atf::detail::terminatorFollows(parser, terminator); });
    parser.skip(terminator.size());
    Atf::detail::reportCount(count, validator, path, file, line);
}

namespace Atf
{
// Trace, equality and clear shared by the three forms; the terminator takes no part.
template <class V>
struct VectorCommonForms
{
    using E = typename V::value_type;
    static constexpr ValidateKind validateKind = ValidateKind::composite;
    static constexpr size_t wireWidth = 0;

    static void trace(PString& out, const V& v)
    {
        out.appendChar('[');
        for (size_t i = 0; i < v.size(); ++i)
        {
            if (i)
                out.appendChar(',');
            FieldForms<E>::trace(out, v[i]);
        }
        out.appendChar(']');
    }
    static bool equals(const V& a, const V& b)
    {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const E& x, const E& y) { return FieldForms<E>::equals(x, y); });
    }
    static void clear(V& v, const V&) { v.clear(); }
};

template <class E, class CountType>
struct CountedVectorForms<std::vector<E>, CountType> : VectorCommonForms<std::vector<E>>
{
    // More elements than the count can express would corrupt the message.
    static void compose(CommMsgBody& body, const std::vector<E>& v)
    {
        PASSERT(v.size() <= std::numeric_limits<CountType>::max());
        detail::composeNumber(body, static_cast<CountType>(v.size()));
        for (const E& e : v)
            FieldForms<E>::compose(body, e);
    }
    static void parse(CommMsgParser& parser, std::vector<E>& v, const char*) { vectorParseMessage<CountType>(v, parser, 0, ""); }
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                         int line, const std::vector<E>&)
    {
        vectorValidateMessage<CountType, E>(parser, validator, path, report, file, line);
    }
};

template <class E>
struct FieldForms<std::vector<E>> : CountedVectorForms<std::vector<E>, uint32_t>
{
};

template <class E>
struct ZeroTerminatedVectorForms<std::vector<E>> : VectorCommonForms<std::vector<E>>
{
    static constexpr size_t width = detail::firstFieldWidth<E>();
    static_assert(width > 0, "a zero-terminated element starts with a fixed-width field");

    // An element whose first field is zero would read back as the terminator.
    static void compose(CommMsgBody& body, const std::vector<E>& v)
    {
        for (const E& e : v)
        {
            const size_t start = body._size();
            FieldForms<E>::compose(body, e);
            const uint8_t* first = body._readPtr() + start;
            PASSERT(std::any_of(first, first + width, [](uint8_t b) { return b != 0; }));
        }
        memset(body._append(width), 0, width);
    }
    static void parse(CommMsgParser& parser, std::vector<E>& v, const char*) { vector0ParseMessage<width>(v, parser, 0, ""); }
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                         int line, const std::vector<E>&)
    {
        vector0ValidateMessage<width, E>(parser, validator, path, report, file, line);
    }
};

template <class E>
struct FieldForms<VectorWithSpecialTerminator<E>> : VectorCommonForms<VectorWithSpecialTerminator<E>>
{
    // An element whose bytes, read from its start, begin with the terminator would read back as
    // the end of the list: PAssert. An element shorter than the terminator is checked once the
    // bytes behind it are written.
    static void compose(CommMsgBody& body, const VectorWithSpecialTerminator<E>& v)
    {
        PBlock terminator;
        decodeTerminator(v.terminator(), terminator);
        const auto endsList = [&](size_t start) {
            return memcmp(body._readPtr() + start, terminator.ptr(), terminator.size()) == 0;
        };
        std::vector<size_t> shortStarts;
        for (const E& e : v)
        {
            const size_t start = body._size();
            FieldForms<E>::compose(body, e);
            if (body._size() - start >= terminator.size())
                PASSERT(!endsList(start));
            else
                shortStarts.push_back(start);
        }
        body._composeFixedBlock(terminator.ptr(), terminator.size());
        for (size_t start : shortStarts)
            PASSERT(!endsList(start));
    }
    static void parse(CommMsgParser& parser, VectorWithSpecialTerminator<E>& v, const char*)
    {
        vectorWithSpecialTerminatorParseMessage(v, parser, 0, "");
    }
    template <class P>
    static void validate(P& parser, AtfValidator* validator, const char* path, PString& report, const char* file,
                         int line, const VectorWithSpecialTerminator<E>& def)
    {
        vectorWithSpecialTerminatorValidateMessage<E>(parser, def.terminator(), validator, path, report, file, line);
    }
};
}

#endif
