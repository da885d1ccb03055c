#include "gui/sessionlog.h"

#include <string>

#include <gtest/gtest.h>

#include "html/tests/htmltestutil.h"

namespace
{
// A reply head and what follows it.
struct HeadRow
{
    const char* name;
    bool withText;
    int16_t code;
    const char* text;
    bool parses;
};

CommMsgBody replyOf(const HeadRow& row)
{
    CommMsgBody body;
    body.composeINT16(row.code);
    if (row.withText)
        body.composeString(row.text);
    body.composeUINT32(464);
    return body;
}

class ErrorReplyTest : public testing::TestWithParam<HeadRow>
{
};

TEST_P(ErrorReplyTest, TheTextFollowsOnlyANonZeroCode)
{
    const HeadRow& row = GetParam();
    const CommMsgBody body = replyOf(row);
    CommMsgParser parser(body);
    if (!row.parses) {
        EXPECT_THROW(ErrorReply::parse(parser), PParserError);
        return;
    }
    const ErrorReply reply = ErrorReply::parse(parser);
    EXPECT_EQ(reply.code, row.code);
    EXPECT_EQ(reply.failed(), row.code != 0);
    EXPECT_STREQ(reply.text.c_str(), row.code != 0 ? row.text : "");
    uint32_t next;
    parser.parseUINT32(next);
    EXPECT_EQ(next, 464u);
    EXPECT_TRUE(parser.parseEnded());
}

const HeadRow headRows[] = {
    {"SuccessReadsNoText", false, 0, "", true},
    {"ErrorReadsItsText", true, 464, "another site", true},
    {"NegativeCode", true, -2, "negative", true},
    {"EmptyText", true, 3, "", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, ErrorReplyTest, testing::ValuesIn(headRows),
                         [](const testing::TestParamInfo<HeadRow>& info) { return std::string(info.param.name); });

TEST(ErrorReplyEnds, ABodyThatEndsEarlyIsAParserError)
{
    CommMsgBody oneByte;
    oneByte.composeBYTE(0);
    CommMsgParser first(oneByte);
    EXPECT_THROW(ErrorReply::parse(first), PParserError);
    // An error code whose text never ends.
    CommMsgBody unterminated;
    unterminated.composeINT16(5).composeBYTE('a');
    CommMsgParser second(unterminated);
    EXPECT_THROW(ErrorReply::parse(second), PParserError);
}

class SessionLogTest : public testing::Test
{
protected:
    htmltest::LogCapture log;
    const SessionLog sessionLog{"PasswordResetQuestionsSession"};
};

TEST_F(SessionLogTest, EachLineCarriesTheSessionsNameAndNumbers)
{
    sessionLog.sent(7140);
    sessionLog.received(7141);
    sessionLog.error(7141, -3, "no such user");
    sessionLog.unexpected(0x1BE7);
    sessionLog.caught(PParserError("short body"), 7141);
    EXPECT_TRUE(log.has("<- MSG_7140"));
    EXPECT_TRUE(log.has("-> MSG_7141"));
    EXPECT_TRUE(log.has("MSG_7141 error -3 'no such user'"));
    EXPECT_TRUE(log.has("unexpected PasswordResetQuestionsSession message 0x1be7"));
    EXPECT_TRUE(log.has("catch 'short body' in PasswordResetQuestionsSession::processMessage(0x1be5)"));
}

TEST_F(SessionLogTest, TheReplyStepHandsTheFieldsAfterTheHeadToTheSession)
{
    CommMsgBody body;
    body.composeINT16(464).composeString("moved").composeUINT32(16);
    uint32_t site = 0;
    int16_t code = 0;
    EXPECT_TRUE(sessionLog.processReply(7141, 7141, body, [&](const ErrorReply& reply, CommMsgParser& parser) {
        code = reply.code;
        parser.parseUINT32(site);
    }));
    EXPECT_EQ(code, 464);
    EXPECT_EQ(site, 16u);
    EXPECT_TRUE(log.has("-> MSG_7141"));
    EXPECT_TRUE(log.has("MSG_7141 error 464 'moved'"));
}

TEST_F(SessionLogTest, AnotherNumberIsUnexpectedAndNotHandled)
{
    CommMsgBody body;
    body.composeINT16(0);
    bool handled = false;
    EXPECT_FALSE(sessionLog.processReply(7141, 7137, body, [&](const ErrorReply&, CommMsgParser&) { handled = true; }));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(log.has("unexpected PasswordResetQuestionsSession message 0x1be1"));
    EXPECT_FALSE(log.has("-> MSG_7137"));
}

TEST_F(SessionLogTest, AReplyThatEndsEarlyIsCaughtAndLogged)
{
    CommMsgBody body;
    body.composeINT16(0).composeBYTE(2); // a BOOL that is neither 0 nor 1
    EXPECT_TRUE(sessionLog.processReply(7141, 7141, body, [&](const ErrorReply&, CommMsgParser& parser) {
        bool flag;
        parser.parseBOOL(flag);
    }));
    const std::string text = log.text();
    const size_t at = text.find("catch '");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.find("' in PasswordResetQuestionsSession::processMessage(0x1be5)\n", at), std::string::npos);
    EXPECT_EQ(log.count("catch '"), 1u);
}
}
