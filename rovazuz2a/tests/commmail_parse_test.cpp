#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/tests/commmailtest.h"

namespace
{
void parse(CommMail& mail, const std::string& text)
{
    mail.parse(text.data(), text.size());
}

std::string bytesOf(const PBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.ptr()), block.size());
}

std::string parseError(const std::string& text)
{
    CommMail mail;
    try {
        parse(mail, text);
    } catch (const PError& e) {
        return e.message();
    }
    return "";
}

TEST(CommMailParseTest, WithoutContentTypeTheWholeBodyIsOnePlainPart)
{
    CommMail mail;
    parse(mail, "Subject:  Hi there \r\nX-Custom:   v  \r\n\r\nbody line\r\nsecond\r\n");
    EXPECT_STREQ(mail.subject.c_str(), "Hi there");
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_STREQ(mail.textParts[0].contentType.c_str(), "text/plain");
    EXPECT_STREQ(mail.textParts[0].charset.c_str(), "");
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "body line\r\nsecond\r\n");
    EXPECT_EQ(mail.textParts[0].flags, uint32_t(CommMail::flagDecoded));
    ASSERT_EQ(mail.headers.size(), 1u);
    EXPECT_STREQ(mail.headers[0].name.c_str(), "X-Custom");
    EXPECT_STREQ(mail.headers[0].value.c_str(), "v");
}

TEST(CommMailParseTest, BlankBeforeTheSemicolonMakesTheTypeDifferent)
{
    CommMail mail;
    parse(mail, "Content-Type: text/plain ; charset=utf-8\r\n\r\nx");
    EXPECT_TRUE(mail.textParts.empty());
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_STREQ(mail.attachments[0].contentType.c_str(), "text/plain ");
    EXPECT_STREQ(mail.attachments[0].charset.c_str(), "utf-8");
}

TEST(CommMailParseTest, FoldedContentTypeGivesTypeAndBoundary)
{
    CommMail mail;
    parse(mail, "Content-Type: multipart/mixed;\r\n boundary=\"xyz\"\r\n\r\n"
                "--xyz\r\nContent-Type: text/plain\r\n\r\nhello\r\n--xyz--\r\n");
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "hello");
}

TEST(CommMailParseTest, SecondPlainPartBecomesAnAttachmentAndHtmlTheSecondText)
{
    CommMail mail;
    parse(mail, "Content-Type: multipart/alternative; boundary=b\r\n\r\npreamble --b\r\n"
                "Content-Type: text/plain; charset=\"utf-8\"; format=Flowed\r\n\r\none\r\n--b\r\n"
                "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\ntwo\r\n--b\r\n"
                "Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n<p>=3D</p>\r\n"
                "--b--\r\nepilogue");
    ASSERT_EQ(mail.textParts.size(), 2u);
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "one");
    EXPECT_STREQ(mail.textParts[0].charset.c_str(), "utf-8");
    EXPECT_EQ(mail.textParts[0].flags, uint32_t(CommMail::flagDecoded | CommMail::flagFlowed));
    EXPECT_STREQ(mail.textParts[1].contentType.c_str(), "text/html");
    EXPECT_STREQ(mail.textParts[1].text.c_str(), "<p>=</p>");
    EXPECT_EQ(mail.textParts[1].flags, uint32_t(CommMail::flagDecoded | 2));
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_TRUE(mail.attachments[0].binary);
    EXPECT_EQ(bytesOf(mail.attachments[0].data), "two");
}

TEST(CommMailParseTest, TextStopsAtAZeroByte)
{
    CommMail mail;
    parse(mail, std::string("\r\nab\0cd", 7));
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "ab");
}

TEST(CommMailParseTest, TransferDecoding)
{
    struct Row
    {
        const char* name;
        const char* encoding;
        std::string input;
        std::string output;
        uint32_t flags;
    };
    const Row rows[] = {
        {"QuotedPrintableSoftBreak", "quoted-printable", "a=3Db=\r\nc", "a=bc", 2},
        {"QuotedPrintableLowerHex", "Quoted-Printable", "=3d=e9", "=\xE9", 2},
        {"QuotedPrintableBadEscapeEnds", "quoted-printable", "a=ZZb", "a", 2},
        {"QuotedPrintableFinalEquals", "quoted-printable", "a=", "a", 2},
        {"QuotedPrintableLineEndsKept", "quoted-printable", "a\r\nb\n", "a\r\nb\n", 2},
        {"Base64", "BASE64", "YWJj\r\nZA==", "abcd", 3},
        {"Empty", "", "x", "x", 0},
        {"SevenBit", "7bit", "x", "x", 1},
        {"EightBit", "8bit", "x", "x", 0},
        {"Binary", "binary", "x", "x", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PBlock out;
        uint32_t flags = 0;
        CommMail::decodeTransfer(out, reinterpret_cast<const uint8_t*>(row.input.data()), row.input.size(),
                                 row.encoding, flags);
        EXPECT_EQ(bytesOf(out), row.output);
        EXPECT_EQ(flags, row.flags);
    }
    PBlock out;
    uint32_t flags = 0;
    try {
        CommMail::decodeTransfer(out, reinterpret_cast<const uint8_t*>("x"), 1, "uuencode", flags);
        ADD_FAILURE() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "Unknown encoding");
    }
}

TEST(CommMailParseTest, DecodingFailuresBecomeErrorTexts)
{
    CommMail mail;
    parse(mail, "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\nContent-Transfer-Encoding: x-unknown\r\n\r\nbody\r\n--b\r\n"
                "Content-Type: image/png\r\nContent-Transfer-Encoding: x-unknown\r\n\r\nimg\r\n--b--\r\n");
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "CommMail: Unable to decode message body: Unknown encoding");
    EXPECT_STREQ(mail.textParts[0].charset.c_str(), "us-ascii");
    EXPECT_EQ(mail.textParts[0].flags, 0u);
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_FALSE(mail.attachments[0].binary);
    EXPECT_STREQ(mail.attachments[0].text.c_str(), "CommMail: Unable to decode attachment: Unknown encoding");
    EXPECT_STREQ(mail.attachments[0].contentType.c_str(), "text/plain");
}

TEST(CommMailParseTest, StructureErrors)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {"NoEmptyLine", "Subject: x\r\n", "CommMail: Unexpected end of message"},
        {"NoLineEnd", "Subject: x", "CommMail: Unexpected end of message"},
        {"HeaderWithoutColon", "Subject x\r\n\r\n", "_CommMime: ':' expected in header"},
        {"ParamWithoutEquals", "Content-Type: text/plain; charset\r\n\r\n", "_CommMime: '=' expected in header"},
        {"TextAfterQuotedParam", "Content-Type: text/plain; charset=\"a\" b\r\n\r\n",
         "_CommMime: ';' expected in header"},
        {"ClosingDelimiterMissing", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b\r\n\r\ny",
         "_CommMimeMultipart: Unexpected end of input stream"},
        {"BlankAfterDelimiter", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nx\r\n--b \r\n",
         "_CommMimeMultipart: unexpected symbol after boundary"},
        {"NoFirstDelimiter", "Content-Type: multipart/mixed; boundary=b\r\n\r\nnothing", "_CommMimeMultipart: Unexpected end of input stream"},
        {"CrWithoutLfInPartHeader", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nA: b\rc\n\r\n--b--",
         "_CommMimeMultipart: '\n' expected"},
        {"DelimiterWithoutCrLf", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--bx", "_CommMimeMultipart: '\r' expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseError(row.text), row.error);
    }
}

TEST(CommMailParseTest, MultipartNestingIsLimited)
{
    const int limit = CommMailSettings::maxMultipartDepth;
    CommMail mail;
    parse(mail, nestedMail(limit));
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_STREQ(mail.textParts[0].text.c_str(), "innermost");
    EXPECT_EQ(parseError(nestedMail(limit + 1)), "CommMail: multipart nesting deeper than 16");
}

TEST(CommMailParseTest, HeaderFieldsFillTheMail)
{
    CommMail mail;
    mail.addHeader("Kept", "1");
    parse(mail, "From: \"Ann B\" <ANN@X.org>\r\nReply-To: r@x\r\nTo: a@x, b@x\r\ncc: c@x\r\nBCC: d@x\r\n"
                "To: e@x\r\nSubject: first\r\nSubject: second\r\nMessage-Id: <id@x> \r\n\r\n");
    EXPECT_STREQ(mail.from.text.c_str(), "\"Ann B\" <ANN@X.org>");
    EXPECT_STREQ(mail.from.addr.c_str(), "ann@x.org");
    EXPECT_STREQ(mail.replyTo.addr.c_str(), "r@x");
    EXPECT_STREQ(mail.subject.c_str(), "second");
    EXPECT_STREQ(mail.messageId.c_str(), "<id@x> ");
    const char* addrs[] = {"a@x", "b@x", "c@x", "d@x", "e@x"};
    const int kinds[] = {0, 0, 1, 2, 0};
    ASSERT_EQ(mail.recipients.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(mail.recipients[i].addr.c_str(), addrs[i]);
        EXPECT_EQ(mail.recipients[i].kind, kinds[i]);
    }
    ASSERT_EQ(mail.headers.size(), 1u);
}

class CommMailDateTest : public MailClockTest
{
};

TEST_F(CommMailDateTest, DateHeaderGivesTheInstant)
{
    struct Row
    {
        const char* value;
        int64_t instant; // 0: the time of parsing
    };
    // 15 Dec 2026 11:00:00 UTC.
    const int64_t t = 1797332400;
    const Row rows[] = {
        {"Tue, 15 Dec 2026 12:00:00 +0100", t},
        {"15 Dec 2026 12:00:00 EST", t + 6 * 3600},
        {"Tue, 15 dec 2026 06:30:00 -0430", t},
        {"Tue, 15 Dec 2026 11:00:00 GMT", t},
        {"Tue, 15 Dec 2026 11:00:00 UT", t},
        {"Tue, 15 Dec 2026 04:00:00 pdt", t},
        {"Tue, 15 Dec 2026 11:00:00 XYZ", t},
        {"Tue, 32 Dec 2026 12:00:00 +0100", 0},
        {"Tue, 15 Dec 1969 12:00:00 +0100", 0},
        {"Tue, 15 Dec 2026 24:00:00 +0100", 0},
        {"Tue, 15 Dex 2026 12:00:00 +0100", 0},
        {"Tue, 15 Dec 2026 12:00:00", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        CommMail mail;
        parse(mail, std::string("Date: ") + row.value + "\r\n\r\n");
        EXPECT_EQ(mail.date, row.instant ? row.instant : wallSec);
    }
}

TEST_F(CommMailDateTest, ComposedMailReadsBack)
{
    CommMail mail;
    mail.setFrom("Sender <sender@example.com>");
    mail.setReplyTo("reply@example.com");
    mail.addRecipient(CommMail::kindTo, "to@example.com");
    mail.addRecipient(CommMail::kindCc, "Cee <cc@example.com>", "cc@example.com", false);
    mail.addRecipient(CommMail::kindBcc, "bcc@example.com");
    mail.subject = "Report";
    mail.makeMessageId("@example.com", 1, 2);
    mail.addHeader("X-Client", "kestrune");
    mail.addTextPart("plain text\r\n", "utf-8", 0);
    mail.addHtmlPart("<p>html</p>", "utf-8", 0);
    std::string binary;
    for (int i = 0; i < 1000; ++i)
        binary.push_back(static_cast<char>(i * 7));
    mail.addBinaryAttachment(reinterpret_cast<const uint8_t*>(binary.data()), binary.size(), "application/x-gzip",
                             "log.gz");
    mail.addTextAttachment("a,b\r\n", "text/csv", "us-ascii", "t.csv");
    PString text;
    mail.compose(text, true);

    CommMail back;
    back.parse(text.c_str(), text.length());
    EXPECT_EQ(back.date, wallSec);
    EXPECT_STREQ(back.from.text.c_str(), "Sender <sender@example.com>");
    EXPECT_STREQ(back.subject.c_str(), "Report");
    EXPECT_EQ(back.messageId, mail.messageId);
    ASSERT_EQ(back.recipients.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.recipients[i].text, mail.recipients[i].text);
        EXPECT_EQ(back.recipients[i].addr, mail.recipients[i].addr);
        EXPECT_EQ(back.recipients[i].kind, mail.recipients[i].kind);
    }
    EXPECT_STREQ(back.getHeader("x-client"), "kestrune");
    ASSERT_EQ(back.textParts.size(), 2u);
    EXPECT_STREQ(back.textParts[0].text.c_str(), "plain text\r\n");
    EXPECT_STREQ(back.textParts[1].text.c_str(), "<p>html</p>");
    ASSERT_EQ(back.attachments.size(), 2u);
    EXPECT_EQ(bytesOf(back.attachments[0].data), binary);
    EXPECT_STREQ(back.attachments[0].name.c_str(), "log.gz");
    EXPECT_STREQ(back.attachments[0].contentType.c_str(), "application/x-gzip");
    EXPECT_EQ(bytesOf(back.attachments[1].data), "a,b\r\n");
    EXPECT_STREQ(back.attachments[1].name.c_str(), "t.csv");
}
} // namespace
