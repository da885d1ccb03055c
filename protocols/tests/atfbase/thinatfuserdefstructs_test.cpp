#include "protocols/thinatfuserdefstructs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"
#include "protocols/thinatfwalkers.h"

// Named (not anonymous): the bases are instantiated explicitly below.
namespace thinvectortest
{
// A zero-terminated element of width 4: its first field is a UINT32.
struct Bounty : Atf::ThinStruct<Bounty>
{
    uint32_t amount = 0;
    PString loser;
    static constexpr auto atfFields()
    {
        using M = Bounty;
        return std::tuple{Atf::field("amount", &M::amount), Atf::field("loser", &M::loser)};
    }
};

// A special-terminator element whose first field defaults to the terminator's first byte.
struct Pot : Atf::ThinStruct<Pot>
{
    int8_t seat = -1;
    uint32_t amount = 0;
    static constexpr auto atfFields()
    {
        using M = Pot;
        return std::tuple{Atf::field("seat", &M::seat), Atf::field("amount", &M::amount)};
    }
};

// A nested element.
struct Power : Atf::ThinStruct<Power, Atf::NestedBody>
{
    int32_t powerId = 0;
    uint8_t player = 0;
    static constexpr auto atfFields()
    {
        using M = Power;
        return std::tuple{Atf::field("powerId", &M::powerId), Atf::field("player", &M::player)};
    }
};

struct Protocol_MSG_VECTORS : Atf::ThinMessage<Protocol_MSG_VECTORS>
{
    static constexpr uint32_t msgId = 7;
    static constexpr const char* msgName = "MSG_VECTORS";
    std::vector<int32_t> values;
    std::vector<Power> powers;
    std::vector<Bounty> vec;
    std::vector<int8_t> ranks;
    VectorWithSpecialTerminator<Pot> pots{"FFFF"};
    static constexpr auto atfFields()
    {
        using M = Protocol_MSG_VECTORS;
        return std::tuple{Atf::field("values", &M::values), Atf::field("powers", &M::powers).count<uint8_t>(),
                          Atf::field("vec", &M::vec).zeroTerminated(),
                          Atf::field("ranks", &M::ranks).zeroTerminated(), Atf::field("pots", &M::pots)};
    }
};
}

template struct Atf::ThinStruct<thinvectortest::Bounty>;
template struct Atf::ThinStruct<thinvectortest::Pot>;
template struct Atf::ThinStruct<thinvectortest::Power, Atf::NestedBody>;
template struct Atf::ThinMessage<thinvectortest::Protocol_MSG_VECTORS>;

namespace
{
using namespace thinvectortest;
Protocol_MSG_VECTORS sample()
{
    Protocol_MSG_VECTORS m;
    m.values = {1, -2};
    Power p;
    p.powerId = 9;
    p.player = 1;
    m.powers = {p, p};
    Bounty b;
    b.amount = 5;
    b.loser = "x";
    m.vec = {b};
    m.ranks = {3, 4};
    Pot pot;
    pot.seat = 2;
    pot.amount = 100;
    m.pots.push_back(pot);
    return m;
}

TEST(ThinVectorTest, EveryFormRoundTripsThroughAStructure)
{
    const Protocol_MSG_VECTORS m = sample();
    const Bytes expected = {0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE,  // values
                            2, 0xFF, 0, 0, 0, 5, 0, 0, 0, 9, 1, 0xFF, 0, 0, 0, 5, 0, 0, 0, 9, 1, // powers
                            0, 0, 0, 5, 'x', 0, 0, 0, 0, 0,                   // vec, then 4 zero bytes
                            3, 4, 0,                                          // ranks
                            2, 0, 0, 0, 100, 0xFF, 0xFF};                     // pots, then FF FF
    EXPECT_EQ(composed(m), expected);
    EXPECT_EQ(traced(m), "msgid=MSG_VECTORS(7),values=[1,-2],powers=[{powerId=9,player=1},{powerId=9,player=1}],"
                         "vec=[{amount=5,loser=x}],ranks=[3,4],pots=[{seat=2,amount=100}]");
    const CommMsgBody body = bodyOf(expected);
    CommMsgParser parser(body);
    Protocol_MSG_VECTORS back;
    back.parseMsg(parser);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(back.equals(m));
    back.clear();
    EXPECT_TRUE(back.equals(Protocol_MSG_VECTORS()));
    EXPECT_STREQ(back.pots.terminator(), "FFFF");

    RecordingValidator validator;
    PString report;
    CommMsgParser check(body);
    Protocol_MSG_VECTORS::validateBody(check, &validator, report);
    EXPECT_TRUE(check.parseEnded());
    EXPECT_TRUE(report.isEmpty());
    EXPECT_EQ(validator.reports,
              (std::vector<std::string>{"MSG_VECTORS.values=2", "MSG_VECTORS.powers.powerId=9",
                                        "MSG_VECTORS.powers.player=1", "MSG_VECTORS.powers.powerId=9",
                                        "MSG_VECTORS.powers.player=1", "MSG_VECTORS.powers=2",
                                        "MSG_VECTORS.vec.amount=5", "MSG_VECTORS.vec.loser=1", "MSG_VECTORS.vec=1",
                                        "MSG_VECTORS.ranks=2", "MSG_VECTORS.pots.seat=2", "MSG_VECTORS.pots.amount=100",
                                        "MSG_VECTORS.pots=1"}));
}

// One read of the edge-case table: what it leaves and the error text it raises ("" for none).
struct ReadCase
{
    const char* name;
    Bytes bytes;
    std::function<size_t(CommMsgParser&)> read; // gives the element count read
    const char* error;
    size_t elements;
    size_t shift;
};

size_t counted32(CommMsgParser& p, size_t maxSize, const char* name)
{
    std::vector<int32_t> v;
    try
    {
        vectorParseMessage<uint32_t>(v, p, maxSize, name);
    }
    catch (...)
    {
        EXPECT_EQ(v.size(), 0u);
        throw;
    }
    return v.size();
}

template <size_t W, class T>
size_t zeroTerminated(CommMsgParser& p, size_t maxSize, const char* name)
{
    std::vector<T> v;
    try
    {
        vector0ParseMessage<W>(v, p, maxSize, name);
    }
    catch (...)
    {
        EXPECT_LE(v.size(), 3u);
        throw;
    }
    return v.size();
}

size_t special(CommMsgParser& p, const char* terminator)
{
    VectorWithSpecialTerminator<Pot> v(terminator);
    vectorWithSpecialTerminatorParseMessage(v, p, 0, "");
    return v.size();
}

Bytes countedBytes(uint32_t count)
{
    Bytes b(4 + 4 * size_t{count}, 1);
    write_u32_be(b.data(), count);
    return b;
}

const std::string insufficient = "CommMsgBody::parse(): Insufficient space.";

TEST(ThinVectorTest, EdgeCasesOfTheReads)
{
    const ReadCase cases[] = {
        {"CountZeroReadsNothingMore", {0, 0, 0, 0, 9}, [](CommMsgParser& p) { return counted32(p, 0, "v"); }, "", 0, 4},
        {"CountTenThousandReadsAll", countedBytes(10000), [](CommMsgParser& p) { return counted32(p, 0, ""); }, "",
         10000, 40004},
        {"CountAboveLimit", countedBytes(4), [](CommMsgParser& p) { return counted32(p, 3, "pots"); },
         "pots vector size is too big: sz=4, maxsize=3", 0, 4},
        {"CountAboveLimitWithoutName", countedBytes(4), [](CommMsgParser& p) { return counted32(p, 3, ""); },
         " vector size is too big: sz=4, maxsize=3", 0, 4},
        {"ZeroTerminatedFourthElementAboveLimit", {1, 2, 3, 4, 0},
         [](CommMsgParser& p) { return zeroTerminated<1, int8_t>(p, 3, "ranks"); },
         "ranks vector size is too big: maxsize=3", 3, 4},
        {"ZeroTerminatedAboveLimitWithoutName", {1, 2, 3, 4, 0},
         [](CommMsgParser& p) { return zeroTerminated<1, int8_t>(p, 3, ""); }, " vector size is too big: maxsize=3",
         3, 4},
        {"WidthFourLowByteSetIsAnElement", {0, 0, 0, 5, 'a', 0, 0, 0, 0, 0},
         [](CommMsgParser& p) { return zeroTerminated<4, Bounty>(p, 0, ""); }, "", 1, 10},
        {"WidthFourZerosEndTheList", {0, 0, 0, 0, 7}, [](CommMsgParser& p) { return zeroTerminated<4, Bounty>(p, 0, ""); },
         "", 0, 4},
        {"WidthFourTwoZerosLeft", {0, 0}, [](CommMsgParser& p) { return zeroTerminated<4, Bounty>(p, 0, ""); },
         insufficient.c_str(), 0, 2},
        {"WidthOneElementEndsTheBody", {5}, [](CommMsgParser& p) { return zeroTerminated<1, int8_t>(p, 0, ""); },
         "vector0ParseMessage: invalid message format!", 0, 1},
        {"SpecialFFNext", {0xFF, 1}, [](CommMsgParser& p) { return special(p, "FF"); }, "", 0, 1},
        {"SpecialFFFFWithFF00IsAnElement", {0xFF, 0, 0, 0, 1, 0xFF, 0xFF},
         [](CommMsgParser& p) { return special(p, "FFFF"); }, "", 1, 7},
        {"SpecialElementEndsTheBody", {1, 0, 0, 0, 1}, [](CommMsgParser& p) { return special(p, "FF"); },
         "vectorWithSpecialTerminatorParseMessage: invalid message format!", 0, 5},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommMsgBody body = bodyOf(c.bytes);
        CommMsgParser parser(body);
        size_t elements = 0;
        const std::string error = errorText([&] { elements = c.read(parser); });
        EXPECT_EQ(error.substr(0, strlen(c.error)), c.error);
        EXPECT_EQ(error.empty(), *c.error == 0);
        if (error.empty())
        {
            EXPECT_EQ(elements, c.elements);
        }
        EXPECT_EQ(parser._shift(), c.shift);
    }
}

TEST(ThinVectorTest, ForgedCountReservesAtMost8192Elements)
{
    for (const Bytes& head : {Bytes{0, 1, 0x86, 0xA0}, Bytes{0xFF, 0xFF}})
    {
        Bytes bytes(head.size() + 40, 0);
        std::copy(head.begin(), head.end(), bytes.begin());
        const CommMsgBody body = bodyOf(bytes);
        CommMsgParser parser(body);
        std::vector<int32_t> v;
        if (head.size() == 4)
            EXPECT_THROW(vectorParseMessage<uint32_t>(v, parser, 0, ""), PParserError);
        else
            EXPECT_THROW(vectorParseMessage<uint16_t>(v, parser, 0, ""), PParserError);
        EXPECT_EQ(v.size(), 10u);
        EXPECT_EQ(v.capacity(), Atf::maxVectorReserve);
    }
}

TEST(ThinVectorTest, ValidatingReads)
{
    RecordingValidator validator;
    PString report;
    const CommMsgBody ints = bodyOf(countedBytes(3));
    CommMsgParser p(ints);
    vectorValidateMessage<uint32_t, int32_t>(p, &validator, "MSG.values", report, "f", 1);
    EXPECT_EQ(p._shift(), 16u);
    EXPECT_EQ(validator.reports, std::vector<std::string>{"MSG.values=3"});

    const CommMsgBody lastElement = bodyOf({5});
    CommMsgParser q(lastElement);
    EXPECT_EQ(errorText([&] { vector0ValidateMessage<1, int8_t>(q, nullptr, "MSG.r", report, "f", 1); }),
              "vector0ValidateMessage: invalid message format!");
    CommMsgParser r(lastElement);
    EXPECT_EQ(errorText([&] {
                  vectorWithSpecialTerminatorValidateMessage<int8_t>(r, "FF", nullptr, "MSG.r", report, "f", 1);
              }),
              "vectorWithSpecialTerminatorValidateMessage: invalid message format!");
}

TEST(ThinVectorTest, SpecialTerminatorContract)
{
    EXPECT_THROW(VectorWithSpecialTerminator<Pot>(""), PAssert);
    EXPECT_THROW(VectorWithSpecialTerminator<Pot>("F,F"), PAssert);

    VectorWithSpecialTerminator<Pot> odd("F");
    CommMsgBody body;
    EXPECT_THROW(Atf::FieldForms<VectorWithSpecialTerminator<Pot>>::compose(body, odd), PAssert);
    const CommMsgBody input = bodyOf({0xFF});
    CommMsgParser parser(input);
    EXPECT_THROW(vectorWithSpecialTerminatorParseMessage(odd, parser, 0, ""), PAssert);
    VectorWithSpecialTerminator<Pot> notHex("GG");
    EXPECT_THROW(Atf::FieldForms<VectorWithSpecialTerminator<Pot>>::compose(body, notHex), PAssert);

    VectorWithSpecialTerminator<Pot> one("FF");
    VectorWithSpecialTerminator<Pot> two("FFFF");
    EXPECT_THROW(two = one, PAssert);
    EXPECT_THROW(two = std::move(one), PAssert);

    Pot pot;
    pot.seat = 1;
    VectorWithSpecialTerminator<Pot> a("FF");
    VectorWithSpecialTerminator<Pot> b("FF");
    a.push_back(pot);
    b.push_back(pot);
    EXPECT_TRUE((Atf::FieldForms<VectorWithSpecialTerminator<Pot>>::equals(a, b)));
    CommMsgBody composedBody;
    Atf::FieldForms<VectorWithSpecialTerminator<Pot>>::compose(composedBody, a);
    EXPECT_EQ(contentOf(composedBody), (Bytes{1, 0, 0, 0, 0, 0xFF}));
    b = a;
    EXPECT_EQ(b.size(), 1u);
}

TEST(ThinVectorTest, ComposeRefusesWhatAReaderCouldNotReadBack)
{
    Protocol_MSG_VECTORS tooMany;
    tooMany.powers.resize(256);
    CommMsgBody body;
    EXPECT_THROW(tooMany.composeMsg(body), PAssert);

    Protocol_MSG_VECTORS zeroFirst;
    zeroFirst.vec.resize(1);
    CommMsgBody other;
    EXPECT_THROW(zeroFirst.composeMsg(other), PAssert);

    std::vector<int8_t> ranks = {1, 0};
    CommMsgBody third;
    EXPECT_THROW(Atf::ZeroTerminatedVectorForms<std::vector<int8_t>>::compose(third, ranks), PAssert);
}

TEST(ThinVectorTest, ComposeRefusesAnElementThatReadsAsTheTerminator)
{
    using Forms = Atf::FieldForms<VectorWithSpecialTerminator<Pot>>;
    Pot pot;
    pot.seat = -1;
    pot.amount = 0xFF000000;
    VectorWithSpecialTerminator<Pot> pots("FFFF");
    pots.push_back(pot);
    CommMsgBody body;
    EXPECT_THROW(Forms::compose(body, pots), PAssert);
    pots[0].amount = 0x00FF0000;
    CommMsgBody allowed;
    Forms::compose(allowed, pots);
    EXPECT_EQ(contentOf(allowed), (Bytes{0xFF, 0, 0xFF, 0, 0, 0xFF, 0xFF})) << "only the first two bytes decide";

    // A one-byte element ends the list when it and the bytes behind it form the terminator.
    VectorWithSpecialTerminator<uint8_t> flags("FFFF");
    flags.assign({1, 0xFF});
    CommMsgBody beforeEnd;
    EXPECT_THROW(Atf::FieldForms<VectorWithSpecialTerminator<uint8_t>>::compose(beforeEnd, flags), PAssert);
    flags.assign({0xFF, 1});
    CommMsgBody inside;
    Atf::FieldForms<VectorWithSpecialTerminator<uint8_t>>::compose(inside, flags);
    EXPECT_EQ(contentOf(inside), (Bytes{0xFF, 1, 0xFF, 0xFF}));
}
}
