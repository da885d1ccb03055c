#ifndef protocols_tests_tablewire_h_included
#define protocols_tests_tablewire_h_included

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"
#include "protocols/viruv/tableclientprotocols_thin.h"

// Expected wire bytes written field by field, independently of the classes' compose.
class Wire
{
public:
    Wire& u8(uint8_t v) { return put(v, 1); }
    Wire& u16(uint16_t v) { return put(v, 2); }
    Wire& u32(uint32_t v) { return put(v, 4); }
    Wire& u64(uint64_t v) { return put(v, 8); }
    Wire& str(const char* text)
    {
        bytes.insert(bytes.end(), text, text + strlen(text) + 1);
        return *this;
    }
    // A nested body: 0xFF, the length, the content.
    Wire& body(const Bytes& content)
    {
        u8(0xFF).u32(static_cast<uint32_t>(content.size()));
        return raw(content);
    }
    Wire& raw(const Bytes& content)
    {
        bytes.insert(bytes.end(), content.begin(), content.end());
        return *this;
    }
    operator Bytes() const { return bytes; }

private:
    Wire& put(uint64_t v, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }

    Bytes bytes;
};

template <class T>
void validateTableValue(CommMsgParser& parser, AtfValidator* validator, PString& report)
{
    if constexpr (requires { T::msgName; })
        T::validateBody(parser, validator, report);
    else
        T::validateBody(parser, validator, "path", report);
}

// Every text, body, block and vector of value (and of its structures) is empty: what a move
// leaves behind.
template <class T>
void expectEmptied(const T& value, const std::string& where)
{
    std::apply(
        [&](const auto&... row) {
            [[maybe_unused]] auto check = [&](const auto& r) {
                const auto& member = value.*r.member;
                using M = std::remove_cvref_t<decltype(member)>;
                const std::string name = where + "." + r.name;
                if constexpr (std::is_base_of_v<PString, M>)
                    EXPECT_TRUE(member.isEmpty()) << name;
                else if constexpr (std::is_same_v<M, CommMsgBody>)
                    EXPECT_EQ(member._size(), 0u) << name;
                else if constexpr (std::is_same_v<M, PBlock>)
                    EXPECT_EQ(member.size(), 0u) << name;
                else if constexpr (std::is_same_v<M, I18nPString>)
                    EXPECT_EQ(member.size(), 0u) << name;
                else if constexpr (requires { member.begin(); })
                    EXPECT_TRUE(member.empty()) << name;
                else if constexpr (Atf::ThinStructType<M>)
                    expectEmptied(member, name);
            };
            (check(row), ...);
        },
        Atf::atfFieldsOf<T>);
}

// One sample of a class: make() gives the same record each time. It composes to bytes and traces
// as trace; it parses back equal, validates without an error or a report entry (with and without a
// validator), clears back to a new record, and moves, leaving the source emptied.
template <class T, class Make>
void expectSample(Make make, const Bytes& bytes, const std::string& trace)
{
    const T sample = make();
    EXPECT_EQ(composed(sample), bytes);
    expectRoundTrip(sample, trace);

    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    validateTableValue<T>(parser, &validator, report);
    EXPECT_TRUE(parser.parseEnded());
    EXPECT_TRUE(report.isEmpty()) << report.c_str();

    T cleared = make();
    cleared.clear();
    EXPECT_TRUE(cleared.equals(T()));
    EXPECT_EQ(composed(cleared), composed(T()));

    T source = make();
    T moved(std::move(source));
    EXPECT_TRUE(moved.equals(sample));
    expectEmptied(source, "moved-from");
    T assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.equals(sample));
    expectEmptied(moved, "assigned-from");
}

// The text of the error that validating bytes as T throws; "" when none.
template <class T>
std::string validationError(const Bytes& bytes, AtfValidator* validator = nullptr)
{
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    PString report;
    return errorText([&] { validateTableValue<T>(parser, validator, report); });
}

template <class T>
std::string parseError(const Bytes& bytes)
{
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    T value;
    return errorText([&] { value.parseMsg(parser); });
}

template <class T>
T parsed(const Bytes& bytes)
{
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    T value;
    value.parseMsg(parser);
    return value;
}

// The report text of validating bytes as T.
template <class T>
std::string validationReport(const Bytes& bytes)
{
    const CommMsgBody body = bodyOf(bytes);
    CommMsgParser parser(body);
    PString report;
    validateTableValue<T>(parser, nullptr, report);
    return report.c_str();
}

// A catalogue: one named check per class.
struct Row
{
    const char* name;
    std::function<void()> check;
};

inline void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

inline uint64_t u64Of(int64_t v)
{
    return static_cast<uint64_t>(v);
}

inline TableClientProtocols::ActionOption option(char action, uint32_t amountMin, uint32_t amountMax,
                                                uint32_t amountStep = 100, uint32_t chipQuantum = 1)
{
    TableClientProtocols::ActionOption o;
    o.action = action;
    o.amountMin = amountMin;
    o.amountMax = amountMax;
    o.amountStep = amountStep;
    o.chipQuantum = chipQuantum;
    return o;
}

inline TableClientProtocols::Card card(char suit, uint8_t rank)
{
    TableClientProtocols::Card c;
    c.suit = suit;
    c.rank = rank;
    return c;
}

inline TableClientProtocols::CardDictionaryEntry dictionaryEntry(TableClientProtocols::Card index,
                                                                 TableClientProtocols::Card value)
{
    TableClientProtocols::CardDictionaryEntry e;
    e.index = index;
    e.card = value;
    return e;
}

// A home-club tournament with every field set, its bytes and its trace.
inline TableClientProtocols::HomeClubTournInfo clubTourn()
{
    TableClientProtocols::HomeClubTournInfo t;
    t.startTime._year = 2026;
    t.startTime._month = 12;
    t.startTime._day = 24;
    t.startTime._hour = 20;
    t.clubId = 1;
    t.clubName = "club";
    t.tournId = 2;
    t.tournName = "t";
    t.gameType = 3;
    t.isHiLo = true;
    t.buyin = 100;
    t.rake = 10;
    t.knockoutBounty = 5;
    t.numPlayers = 6;
    t.isRegistered = true;
    t.limit = 2;
    t.currency = "EUR";
    t.isPlayMoney = false;
    t.maxPlayers = 9;
    t.tournState = 1;
    t.server = "s";
    t.serverObject = "o";
    t.flags = 8;
    return t;
}

inline const Bytes clubTournBytes = Wire().u16(2026).u8(12).u8(24).u8(20).u8(0).u8(0).u8(0).u32(1).str("club").u32(2).str("t")
                                 .u8(3).u8(1).u32(100).u32(10).u32(5).u32(6).u8(1).u8(2).str("EUR").u8(0).u32(9).u32(1)
                                 .str("s").str("o").u32(8);
inline const char* const clubTournTrace = "{startTime={2026-12-24 20:0:0},clubId=1,clubName=club,tournId=2,tournName=t,gameType=3,"
                                   "isHiLo=1,buyin=100,rake=10,knockoutBounty=5,numPlayers=6,isRegistered=1,limit=2,"
                                   "currency=EUR,isPlayMoney=0,maxPlayers=9,tournState=1,server=s,serverObject=o,flags=8}";

#endif
