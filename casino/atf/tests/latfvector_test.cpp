#include "casino/atf/latfvector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "casino/atf/atfrecordwalkers.h"
#include "protocols/tests/atfbase/atftestbytes.h"

namespace latfvectortest
{
struct Pair : Atf::Record<Pair>
{
    int32_t a = 0;
    PString b;
    static constexpr auto atfFields() { return std::tuple{Atf::field("a", &Pair::a), Atf::field("b", &Pair::b)}; }
};
}

template struct Atf::Record<latfvectortest::Pair>;

namespace
{
using latfvectortest::Pair;

Pair pair(int32_t a, const char* b)
{
    Pair p;
    p.a = a;
    p.b = b;
    return p;
}

template <class V>
std::string xmlOf(const V& v)
{
    PString out;
    return v.toXmlString("f", "vi", out);
}

template <class V>
std::string jsonOf(const V& v)
{
    PString out;
    return v.toJSONString(out);
}

const std::string assertion = "Assertion failed: , file casino/atf/UserDefStructs";

TEST(LAtfVector, FormsOfEveryElementKind)
{
    EXPECT_EQ(composed(Atf::LAtfVector<int8_t, 1>()), Bytes{0});
    EXPECT_EQ(composed(Atf::LAtfVector<int32_t, 4>()), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(traced(Atf::LAtfVector<int32_t, 4>()), "[]");
    EXPECT_EQ(xmlOf(Atf::LAtfVector<int32_t, 4>()), "<f></f>");
    EXPECT_EQ(jsonOf(Atf::LAtfVector<int32_t, 4>()), "[]");

    const Atf::LAtfVector<int, 4> ints{1, -2};
    EXPECT_EQ(composed(ints), (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(composed(Atf::LAtfVector<int8_t, 1>{5}), (Bytes{1, 5}));
    const Atf::LAtfVector<PString, 4> strings{PString("ab")};
    EXPECT_EQ(composed(strings), (Bytes{0, 0, 0, 1, 'a', 'b', 0}));
    EXPECT_EQ(traced(strings), "[\"ab\"]");
    EXPECT_EQ(xmlOf(ints), "<f><vi>1</vi><vi>-2</vi></f>");
    EXPECT_EQ(jsonOf(ints), "[1,-2]");
    EXPECT_EQ(jsonOf(Atf::LAtfVector<uint32_t, 4>{4000000000u}), "[4000000000]");
    const Atf::LAtfVector<Pair, 4> pairs{pair(1, "x"), pair(2, "y")};
    EXPECT_EQ(traced(pairs), "[{a=1,b=x},{a=2,b=y}]");
    EXPECT_EQ(jsonOf(pairs), "[{\"a\":1,\"b\":\"x\"},{\"a\":2,\"b\":\"y\"}]");
    EXPECT_EQ(xmlOf(pairs), "<f><vi><a>1</a><b>x</b></vi><vi><a>2</a><b>y</b></vi></f>");

    Atf::LAtfVector<CommMsgBody, 1> bodies;
    bodies.emplace_back();
    bodies.emplace_back();
    bodies[0].composeBYTE(1);
    EXPECT_EQ(jsonOf(bodies), "[{},{}]");
    EXPECT_EQ(traced(bodies), "[{ 01 },{}]");
    Atf::JsonReader two("[{},{}]");
    Atf::LAtfVector<CommMsgBody, 1> read;
    read.parseFromJSONString(two);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]._size() + read[1]._size(), 0u);

    // Every form reads back.
    Atf::LAtfVector<Pair, 4> back;
    const CommMsgBody body = bodyOf(composed(pairs));
    CommMsgParser parser(body);
    back.parseMsg(parser);
    EXPECT_TRUE(back.equals(pairs));
    back.clear();
    ASSERT_TRUE(back.fromXmlString(PString(xmlOf(pairs).substr(3, xmlOf(pairs).size() - 7).c_str())));
    EXPECT_TRUE(back.equals(pairs));
    Atf::JsonReader array(jsonOf(pairs).c_str());
    back.parseFromJSONString(array);
    EXPECT_TRUE(back.equals(pairs));
}

TEST(LAtfVector, CountOfWidthOneMustFitItsElements)
{
    Atf::LAtfVector<int8_t, 1> v(256, int8_t{1});
    EXPECT_EQ(errorText([&] { composed(v); }).substr(0, 17), "Assertion failed:");
    v.pop_back();
    EXPECT_EQ(composed(v).size(), 256u);
}

TEST(LAtfVector, LimitsAndTheirTexts)
{
    const auto countBody = [](uint32_t count) {
        CommMsgBody b;
        b.composeUINT32(count);
        for (uint32_t i = 0; i < count && i < 4; ++i)
            b.composeINT32(static_cast<int32_t>(i));
        return b;
    };
    Atf::LAtfVector<int32_t, 4> v;
    const CommMsgBody three = countBody(3);
    CommMsgParser p3(three);
    v.parseMsg(p3, 3, "f");
    EXPECT_EQ(v.size(), 3u);
    const CommMsgBody four = countBody(4);
    CommMsgParser p4(four);
    EXPECT_EQ(errorText([&] { v.parseMsg(p4, 3, "f"); }), "f vector size is too big: sz=4, maxsize=3");
    const CommMsgBody many = countBody(100000);
    CommMsgParser pMany(many);
    EXPECT_NE(errorText([&] { v.parseMsg(pMany, 0, ""); }).find("Insufficient space"), std::string::npos)
        << "an unbounded read fails only when the body runs out";

    const PString xml("<vi>1</vi><vi>2</vi><vi>3</vi>");
    EXPECT_EQ(errorText([&] { v.fromXmlString(xml, "vi", 2, "f"); }), "f vector size is too big: fromXmlString maxsize=2");
    EXPECT_EQ(v.size(), 2u);
    Atf::JsonReader array("[1,2,3]");
    EXPECT_EQ(errorText([&] { v.parseFromJSONString(array, 2, "f"); }),
              "f vector size is too big: parseFromJSONString maxsize=2");
    const CommMsgBody big = countBody(4);
    CommMsgParser pBig(big);
    Atf::JsonReader none("[]");
    EXPECT_EQ(errorText([&] { v.parseN(pBig, none, 3, "f"); }), "f vector size is too big: parseN sz=4, maxsize=3");
}

TEST(LAtfVector, XmlElementTags)
{
    Atf::LAtfVector<int32_t, 4> v;
    for (const char* tag : {static_cast<const char*>(nullptr), ""})
    {
        EXPECT_TRUE(v.fromXmlString(PString("<vi>1</vi><vi>2</vi>"), tag));
        EXPECT_EQ(v.size(), 2u);
    }
    EXPECT_FALSE(v.fromXmlString(PString("<vi>1</vi><x>2</x><vi>3</vi>"), "vi"));
    EXPECT_EQ(v.size(), 1u) << "the elements before it stay";
}

TEST(LAtfVector, JsonArraysAndTheirFailures)
{
    const struct
    {
        const char* name;
        const char* json;
        const char* error;
    } rows[] = {
        {"string member with a name", "[\"k\":\"ab\"]", "array member must not be a name:value pair -- 'k' : '\"ab\"'"},
        {"an object is no array", "{\"a\":1}", assertion.c_str()},
        {"an empty member value is no array", "", assertion.c_str()},
        {"empty array", "[]", ""},
    };
    for (const auto& row : rows)
    {
        Atf::LAtfVector<PString, 4> v{PString("old")};
        Atf::JsonReader reader(row.json);
        EXPECT_EQ(errorText([&] { v.parseFromJSONString(reader); }).substr(0, strlen(row.error)), row.error) << row.name;
        if (!*row.error)
        {
            EXPECT_TRUE(v.empty()) << row.name;
        }
    }
    Atf::LAtfVector<Pair, 4> pairs;
    Atf::JsonReader named("[\"k\":{\"a\":1,\"b\":\"x\"}]");
    EXPECT_EQ(errorText([&] { pairs.parseFromJSONString(named); }),
              "array member must not be a name:value pair -- 'k' : '{a=1,b=x}'");
}

TEST(LAtfVector, ParseNTakesTheCountFromTheBody)
{
    Atf::LAtfVector<int32_t, 4> v;
    const CommMsgBody empty;
    CommMsgParser atEnd(empty);
    Atf::JsonReader array("[7,8]");
    v.parseN(atEnd, array);
    EXPECT_EQ(v, (Atf::LAtfVector<int32_t, 4>{7, 8}));

    CommMsgBody body;
    body.composeUINT32(1).composeINT32(7);
    CommMsgParser parser(body);
    Atf::JsonReader longer("[7,8,9]");
    v.parseN(parser, longer);
    EXPECT_EQ(v, (Atf::LAtfVector<int32_t, 4>{7}));
    EXPECT_EQ(longer.memberCount(), 2u) << "members beyond the count stay unread";

    CommMsgBody records;
    Atf::LAtfVector<Pair, 4>{pair(1, "x")}.composeMsg(records);
    CommMsgParser recordParser(records);
    Atf::JsonReader differing("[{\"a\":2,\"b\":\"x\"}]");
    Atf::LAtfVector<Pair, 4> checked;
    EXPECT_EQ(errorText([&] { checked.parseN(recordParser, differing); }).substr(0, assertion.size()), assertion)
        << "each record field is checked against its member";
}

TEST(LAtfVector, ValidatingReadOfRecordsGivesDefaultElements)
{
    Atf::LAtfVector<Pair, 4> v;
    PString report;
    v.validateJson("[{\"a\":1,\"b\":\"x\"},{\"a\":2,\"b\":\"y\"}]", nullptr, "p", report);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_TRUE(v[0].equals(Pair()));
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(errorText([&] { v.validateJson("{}", nullptr, "p", report); }).substr(0, assertion.size()), assertion);
}
}
