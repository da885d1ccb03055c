#include "casino/atf/msgbodywithjson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "casino/atf/i18npstring.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"

namespace
{
constexpr char goldJson[] = "{\"i18n\":[{\"locale\":0,\"msg\":\"Gold\"}]}";
const Bytes goldWire{0, 0, 0, 1, 0, 0, 0, 0, 'G', 'o', 'l', 'd', 0};

class MsgBodyWithJSONTest : public testing::Test
{
protected:
    void SetUp() override { PLogInit(new PLogFile(logPath.c_str(), 0)); }
    void TearDown() override { PLogDestroy(); }

    std::string logText()
    {
        PLogDestroy();
        return readFile(logPath);
    }

    LogTestDir dir;
    std::string logPath = dir.path("atf.log");
};

TEST_F(MsgBodyWithJSONTest, FirstMemberOpensTheObject)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("prize", I18nPString("Gold", 0));
    EXPECT_EQ(goldWire, contentOf(body));
    EXPECT_EQ(std::string("{\"prize\":") + goldJson + "}", body.json.c_str());
    EXPECT_EQ(goldWire.size(), body.sz);
}

TEST_F(MsgBodyWithJSONTest, LaterMemberGoesBeforeTheClosingBrace)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("a", I18nPString("Gold", 0)).composeI18nPString("b", I18nPString("Gold", 0));
    EXPECT_EQ(std::string("{\"a\":") + goldJson + ",\"b\":" + goldJson + "}", body.json.c_str());
    EXPECT_EQ(2 * goldWire.size(), body.sz);
    EXPECT_EQ(body._size(), body.sz);
}

TEST_F(MsgBodyWithJSONTest, OutOfStepBodyLosesItsJsonAndLogsButKeepsTheBinaryValue)
{
    MsgBodyWithJSON body;
    body.composeI18nPString("a", I18nPString("Gold", 0));
    body.composeUINT32(7);
    body.composeI18nPString("b", I18nPString("Gold", 0));

    EXPECT_TRUE(body.json.isEmpty());
    EXPECT_EQ(0u, body.sz);
    EXPECT_EQ(2 * goldWire.size() + 4, body._size());
    EXPECT_NE(std::string::npos,
              logText().find(std::string("Warning: appendJSONString() ignores json string composition: '\"b\":") +
                             goldJson + "'"));
}

TEST_F(MsgBodyWithJSONTest, AppendJsonStringCases)
{
    struct Row
    {
        const char* name;
        const char* json;
        uint32_t sz;
        const char* member;
        const char* jsonAfter;
        uint32_t szAfter;
    };
    // Every row appends at size 3 (before) to size 9 (after).
    const Row rows[] = {
        {"EmptyTextOpensTheObject", "", 3, "\"m\":1", "{\"m\":1}", 9},
        {"EmptyMemberOnEmptyTextGivesAnEmptyObject", "", 3, "", "{}", 9},
        {"EmptyMemberLeavesTheText", "{\"a\":1}", 3, "", "{\"a\":1}", 9},
        {"MemberJoinsTheObject", "{\"a\":1}", 3, "\"m\":2", "{\"a\":1,\"m\":2}", 9},
        {"OutOfStepDropsTheText", "{\"a\":1}", 2, "\"m\":2", "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MsgBodyWithJSON body;
        body.json.assign(row.json);
        body.sz = row.sz;
        body.appendJSONString(3, row.member, 9);
        EXPECT_STREQ(row.jsonAfter, body.json.c_str());
        EXPECT_EQ(row.szAfter, body.sz);
    }
}

TEST_F(MsgBodyWithJSONTest, AppendJsonStringAssertions)
{
    struct Row
    {
        const char* name;
        const char* json;
        const char* member;
        const char* message;
    };
    const Row rows[] = {
        {"NullMember", "{}", nullptr, "Assertion failed: , file casino/atf/UserDefStructs, line 992"},
        {"TextNotClosed", "{\"a\":1", "\"m\":2", "Assertion failed: , file casino/atf/UserDefStructs, line 1006"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        MsgBodyWithJSON body;
        body.json.assign(row.json);
        try
        {
            body.appendJSONString(0, row.member, 5);
            ADD_FAILURE() << "no assertion";
        }
        catch (const PAssert& e)
        {
            EXPECT_STREQ(row.message, e.message());
        }
        EXPECT_STREQ(row.json, body.json.c_str());
        EXPECT_EQ(0u, body.sz);
    }
}
}
