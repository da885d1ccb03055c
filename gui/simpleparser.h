#ifndef gui_simpleparser_h_included
#define gui_simpleparser_h_included

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "gui/str_utils.h"
#include "plib/pstring.h"

class PUniReader;

// Texts ordered by their reversed text without regard to ASCII case (bytes signed, a proper
// suffix first).
struct PStringSuffixIgnoreCaseLess
{
    bool operator()(const PString& a, const PString& b) const;
};

// Reads declaration texts ("name: value; flag; ...") into the fields of a caller's record, driven
// by a table of property descriptors sorted by name.
class SimpleParser
{
public:
    // Value kinds (4 colour and 5 alignment are not read here).
    enum Kind
    {
        kindInt32 = 0,
        kindInt64 = 1,
        kindText = 2,
        kindUpperText = 3,
        kindTrue = 6,
        kindFalse = 7,
        kindTextSet = 8,
        kindSuffixSet = 9,
        kindVector32 = 10,
        kindVector64 = 11,
        kindIntervals32 = 12,
        kindIntervals64 = 13
    };
    // The results: all read, unknown names skipped, a syntax error (parsing stopped there).
    enum Result
    {
        resultOk = 0,
        resultUnknownName = 2,
        resultSyntaxError = 3
    };
    // A range "a-b" of a vector may add at most this many values; a longer one is a syntax error.
    static constexpr int64_t maxVectorRange = 65536;

    using TextSet = std::set<PString, PStringIgnoreCaseLess>;
    using SuffixSet = std::set<PString, PStringSuffixIgnoreCaseLess>;
    using Intervals32 = std::vector<std::pair<int32_t, int32_t>>;
    using Intervals64 = std::vector<std::pair<int64_t, int64_t>>;

    // One row: the property name (lower case), its kind and the destination field of a record.
    struct Property
    {
        const char* name;
        int kind;
        void* (*field)(void* record);
    };

    // Returns a Result; fields already filled keep their values. PAssert without a target or with
    // an empty table.
    static int parseStyleDeclarations(PUniReader& reader, void* target, std::span<const Property> table);
    // A one-row table whose destination is the given field.
    static int parseOne(PUniReader& reader, void* field, const char* name, int kind);

    // True when the names ascend in byte order (tables are checked at compile time).
    static constexpr bool isSorted(std::span<const Property> table)
    {
        for (size_t i = 1; i < table.size(); ++i)
            if (!nameLess(table[i - 1].name, table[i].name))
                return false;
        return true;
    }

private:
    static constexpr bool nameLess(const char* a, const char* b)
    {
        for (; *a && *a == *b; ++a, ++b) {
        }
        return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
    }
};

// The field type each kind writes.
template <int Kind>
struct SimpleParserField;
template <> struct SimpleParserField<SimpleParser::kindInt32> { using Type = int32_t; };
template <> struct SimpleParserField<SimpleParser::kindInt64> { using Type = int64_t; };
template <> struct SimpleParserField<SimpleParser::kindText> { using Type = PString; };
template <> struct SimpleParserField<SimpleParser::kindUpperText> { using Type = PString; };
template <> struct SimpleParserField<SimpleParser::kindTrue> { using Type = bool; };
template <> struct SimpleParserField<SimpleParser::kindFalse> { using Type = bool; };
template <> struct SimpleParserField<SimpleParser::kindTextSet> { using Type = SimpleParser::TextSet; };
template <> struct SimpleParserField<SimpleParser::kindSuffixSet> { using Type = SimpleParser::SuffixSet; };
template <> struct SimpleParserField<SimpleParser::kindVector32> { using Type = std::vector<int32_t>; };
template <> struct SimpleParserField<SimpleParser::kindVector64> { using Type = std::vector<int64_t>; };
template <> struct SimpleParserField<SimpleParser::kindIntervals32> { using Type = SimpleParser::Intervals32; };
template <> struct SimpleParserField<SimpleParser::kindIntervals64> { using Type = SimpleParser::Intervals64; };

template <class>
struct SimpleParserMember;
template <class Record, class Type>
struct SimpleParserMember<Type Record::*>
{
    using RecordType = Record;
    using FieldType = Type;
};

// A table row for a member of a record, its type checked against the kind.
template <int Kind, auto Member>
constexpr SimpleParser::Property simpleProperty(const char* name)
{
    using Info = SimpleParserMember<decltype(Member)>;
    static_assert(std::is_same_v<typename Info::FieldType, typename SimpleParserField<Kind>::Type>);
    return {name, Kind, [](void* record) -> void* {
                return &(static_cast<typename Info::RecordType*>(record)->*Member);
            }};
}

// A table row for element Index of an array member.
template <int Kind, auto Member, size_t Index>
constexpr SimpleParser::Property simpleElement(const char* name)
{
    using Info = SimpleParserMember<decltype(Member)>;
    static_assert(std::is_same_v<std::remove_extent_t<typename Info::FieldType>, typename SimpleParserField<Kind>::Type>);
    static_assert(Index < std::extent_v<typename Info::FieldType>);
    return {name, Kind, [](void* record) -> void* {
                return &(static_cast<typename Info::RecordType*>(record)->*Member)[Index];
            }};
}

#endif
