#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/tests/commmailtest.h"

namespace
{
// The boundaries that the seed 123456 (the clock's microseconds) draws, mixed first.
const std::string mixedBoundary = "------5CsVSgiTWszXNCslF1IGbozgJQeSIfhg";
const std::string alternativeBoundary = "------uU84X0YBJ0BUc42qP2CTKA9egg73pcjT";

const std::string head = "Date: Sat, 5 Dec 2026 09:07:03 +0000\r\n"
                         "From: me@example.com\r\n"
                         "To: you@example.com\r\n"
                         "Subject: Logs\r\n"
                         "MIME-Version: 1.0\r\n";

class CommMailComposeTest : public MailClockTest
{
protected:
    void SetUp() override
    {
        MailClockTest::SetUp();
        mail.setFrom("me@example.com");
        mail.addRecipient(CommMail::kindTo, "you@example.com");
        mail.subject = "Logs";
    }
    std::string composed(bool includeBcc = false) const
    {
        PString out;
        mail.compose(out, includeBcc);
        return out.c_str();
    }

    CommMail mail;
};

TEST_F(CommMailComposeTest, WithoutTextOrAttachmentTheBodyIsAnEmptyPlainPart)
{
    EXPECT_EQ(composed(), head + "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n");
}

TEST_F(CommMailComposeTest, OneTextPartHasNoBoundaryAndEndsWithItsText)
{
    mail.addTextPart("line one\r\nline two", "utf-8", 0);
    EXPECT_EQ(composed(), head + "Content-Type: text/plain;\r\n charset=\"utf-8\"\r\n"
                                 "Content-Transfer-Encoding: 8bit\r\n\r\nline one\r\nline two");
}

TEST_F(CommMailComposeTest, TwoTextPartsAreAlternativesWithFlowedAndEncodingLabels)
{
    mail.addTextPart("plain", nullptr, CommMail::flagFlowed | 2);
    mail.addHtmlPart("<b>x</b>", "", 3);
    EXPECT_EQ(composed(), head + "Content-type: multipart/alternative;\r\n boundary=\"" + mixedBoundary +
                              "\"\r\n\r\n"
                              "\r\n--" + mixedBoundary + "\r\n"
                              "Content-Type: text/plain;\r\n charset=\"us-ascii\"; format=flowed\r\n"
                              "Content-Transfer-Encoding: quoted-printable\r\n\r\nplain"
                              "\r\n--" + mixedBoundary + "\r\n"
                              "Content-Type: text/html\r\nContent-Transfer-Encoding: base64\r\n\r\n<b>x</b>"
                              "\r\n--" + mixedBoundary + "--\r\n");
}

TEST_F(CommMailComposeTest, AttachmentsGoIntoAMixedEnvelopeWhoseAlternativeBoundaryContinuesTheSequence)
{
    mail.addTextPart("a", "utf-8", 0);
    mail.addTextPart("b", "utf-8", 1);
    const uint8_t bytes[] = {1, 2, 3};
    mail.addBinaryAttachment(bytes, 3, "application/x-gzip", "logs.gz");
    mail.addTextAttachment("notes", "text/csv", nullptr, nullptr);
    const std::string m = mixedBoundary, a = alternativeBoundary;
    EXPECT_EQ(composed(), head + "Content-type: multipart/mixed;\r\n boundary=\"" + m + "\"\r\n\r\n"
                              "This is a multi-part message in MIME format\r\n"
                              "\r\n--" + m + "\r\n"
                              "Content-type: multipart/alternative;\r\n boundary=\"" + a + "\"\r\n\r\n"
                              "\r\n--" + a + "\r\nContent-Type: text/plain;\r\n charset=\"utf-8\"\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\na"
                              "\r\n--" + a + "\r\nContent-Type: text/plain;\r\n charset=\"utf-8\"\r\n"
                              "Content-Transfer-Encoding: 7bit\r\n\r\nb"
                              "\r\n--" + a + "--\r\n"
                              "\r\n--" + m + "\r\n"
                              "Content-type: application/x-gzip;\r\n name=\"logs.gz\"\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment;\r\n filename=\"logs.gz\"\r\n\r\nAQID"
                              "\r\n--" + m + "\r\n"
                              "Content-type: text/csv;\r\n charset=\"us-ascii\"\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n"
                              "Content-Disposition: attachment\r\n\r\nnotes"
                              "\r\n--" + m + "--\r\n");
}

TEST_F(CommMailComposeTest, AttachmentWithoutTextPartStartsWithTheEmptyPlainPart)
{
    mail.addBinaryAttachment(nullptr, 0, "application/octet-stream");
    const std::string m = mixedBoundary;
    EXPECT_EQ(composed(), head + "Content-type: multipart/mixed;\r\n boundary=\"" + m + "\"\r\n\r\n"
                              "This is a multi-part message in MIME format\r\n"
                              "\r\n--" + m + "\r\n"
                              "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                              "\r\n--" + m + "\r\n"
                              "Content-type: application/octet-stream\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment\r\n\r\n"
                              "\r\n--" + m + "--\r\n");
}

TEST_F(CommMailComposeTest, Base64LinesHoldSeventyTwoCharacters)
{
    struct Row
    {
        size_t size;
        std::string content;
    };
    const Row rows[] = {{54, std::string(72, 'A')}, {55, std::string(72, 'A') + "\r\nAA=="}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        CommMail m;
        const std::string zeros(row.size, '\0');
        m.addBinaryAttachment(reinterpret_cast<const uint8_t*>(zeros.data()), zeros.size(), "application/x-gzip");
        PString out;
        m.compose(out, false);
        const std::string text = out.c_str();
        const size_t start = text.find("attachment\r\n\r\n") + 14;
        EXPECT_EQ(text.substr(start, text.find("\r\n--", start) - start), row.content);
    }
}

struct ZoneRow
{
    const char* tz;
    const char* date;
};

TEST_F(CommMailComposeTest, DateCarriesTheLocalZoneOffset)
{
    const ZoneRow rows[] = {{"<+01>-1", "Date: Sat, 5 Dec 2026 10:07:03 +0100\r\n"},
                            {"<-05>5", "Date: Sat, 5 Dec 2026 04:07:03 -0500\r\n"},
                            {"UTC0", "Date: Sat, 5 Dec 2026 09:07:03 +0000\r\n"},
                            {"<+0530>-5:30", "Date: Sat, 5 Dec 2026 14:37:03 +0530\r\n"},
                            {"<-0930>9:30", "Date: Fri, 4 Dec 2026 23:37:03 -0930\r\n"}};
    for (const ZoneRow& row : rows) {
        SCOPED_TRACE(row.tz);
        setZone(row.tz);
        EXPECT_EQ(composed().substr(0, strlen(row.date)), row.date);
    }
}

TEST_F(CommMailComposeTest, RecipientListsByKindAndBccOnlyWhenAsked)
{
    mail.addRecipient(CommMail::kindCc, "\"C\" <c@x>", "c@x", false);
    mail.addRecipient(CommMail::kindBcc, "b@x");
    mail.addRecipient(CommMail::kindTo, "Two <t@x>", "t@x", true);
    mail.addRecipient(CommMail::kindBcc, "b2@x");
    const std::string lists = "To: you@example.com, Two <t@x>\r\nCc: \"C\" <c@x>\r\n";
    EXPECT_NE(composed().find(lists + "Subject: Logs\r\n"), std::string::npos);
    EXPECT_NE(composed(true).find(lists + "Bcc: b@x, b2@x\r\nSubject: Logs\r\n"), std::string::npos);
}

TEST_F(CommMailComposeTest, AddressLineFoldsBeforeItWouldPassNineHundredCharacters)
{
    mail.recipients.clear();
    // "To: " counts 6; 4 entries of 220 and their separators reach 6 + 880 + 6 = 892.
    const std::string entry(220, 'a');
    for (int i = 0; i < 4; ++i)
        mail.addRecipient(CommMail::kindTo, entry.c_str());
    mail.addRecipient(CommMail::kindTo, "x@y");   // 892 + 2 + 3 = 897: same line
    mail.addRecipient(CommMail::kindTo, "abcd");  // 897 + 2 + 4 = 903: next line
    mail.addRecipient(CommMail::kindTo, "e@f");
    const std::string expected = "To: " + entry + ", " + entry + ", " + entry + ", " + entry + ", x@y, \r\n abcd, e@f\r\n";
    EXPECT_NE(composed().find(expected), std::string::npos) << composed();
}

TEST_F(CommMailComposeTest, EmptySubjectIsWrittenAndEmptyMessageIdIsNot)
{
    mail.subject.clear();
    EXPECT_NE(composed().find("\r\nSubject: \r\nMIME-Version"), std::string::npos);
    EXPECT_EQ(composed().find("Message-Id"), std::string::npos);
    mail.messageId = "<1@x>";
    EXPECT_NE(composed().find("\r\nSubject: \r\nMessage-Id: <1@x>\r\nMIME-Version"), std::string::npos);
}

TEST_F(CommMailComposeTest, ExtraHeadersComeBeforeFrom)
{
    mail.addHeader("X-One", "1");
    mail.addHeader("x-two", "2");
    EXPECT_NE(composed().find("+0000\r\nX-One: 1\r\nx-two: 2\r\nFrom: "), std::string::npos);
    EXPECT_STREQ(mail.getHeader("X-TWO"), "2");
    EXPECT_EQ(mail.getHeader("X-Three"), nullptr);
}

TEST_F(CommMailComposeTest, UnknownRecipientKindIsAnAssertionAfterTheLinesBefore)
{
    mail.addRecipient(3, "z@z");
    PString out;
    EXPECT_THROW(mail.compose(out, true), PAssert);
    EXPECT_NE(std::string(out.c_str()).find("From: me@example.com\r\n"), std::string::npos);
}

TEST_F(CommMailComposeTest, HeaderTextsThatWouldChangeTheHeaderStructureAreRefused)
{
    struct Row
    {
        const char* name;
        void (*spoil)(CommMail&);
    };
    const Row rows[] = {
        {"HeaderValue", [](CommMail& m) { m.addHeader("X-A", "1\r\nBcc: evil@x"); }},
        {"HeaderName", [](CommMail& m) { m.addHeader("X-A\n", "1"); }},
        {"Subject", [](CommMail& m) { m.subject = "hi\nBcc: evil@x"; }},
        {"FromText", [](CommMail& m) { m.from.text = "a\r@b"; }},
        {"RecipientText", [](CommMail& m) { m.addRecipient(CommMail::kindTo, "x\r\n@y", "x@y", false); }},
        {"MessageId", [](CommMail& m) { m.messageId = "<a\n>"; }},
        {"CharsetWithQuote", [](CommMail& m) { m.addTextPart("t", "utf-8\" x=\"y"); }},
        {"CharsetWithLf", [](CommMail& m) { m.addTextPart("t", "utf-8\n"); }},
        {"AttachmentName", [](CommMail& m) { m.addTextAttachment("t", "text/plain", nullptr, "a\".txt"); }},
        {"AttachmentCharset", [](CommMail& m) { m.addTextAttachment("t", "text/plain", "x\r", nullptr); }},
        {"ContentType", [](CommMail& m) { m.addTextPart("t", nullptr, 0, "text/plain\r\nX: y"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommMail m;
        row.spoil(m);
        PString out;
        EXPECT_THROW(m.compose(out, true), PInternalError);
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(CommMailTest, AddersFillDefaults)
{
    CommMail m;
    m.addTextPart("t");
    m.addHtmlPart("h");
    m.addTextAttachment("x", "text/csv");
    m.addBinaryAttachment(reinterpret_cast<const uint8_t*>("ab"), 2, "application/x-gzip");
    m.addRecipients(CommMail::kindCc, "Ann <ANN@x.org>, b@y", true);
    ASSERT_EQ(m.textParts.size(), 2u);
    EXPECT_STREQ(m.textParts[0].contentType.c_str(), "text/plain");
    EXPECT_STREQ(m.textParts[0].charset.c_str(), "us-ascii");
    EXPECT_STREQ(m.textParts[1].contentType.c_str(), "text/html");
    EXPECT_STREQ(m.attachments[0].charset.c_str(), "us-ascii");
    EXPECT_FALSE(m.attachments[0].binary);
    EXPECT_STREQ(m.attachments[1].charset.c_str(), "");
    EXPECT_TRUE(m.attachments[1].binary);
    EXPECT_EQ(m.attachments[1].data.size(), 2u);
    ASSERT_EQ(m.recipients.size(), 2u);
    EXPECT_STREQ(m.recipients[0].text.c_str(), "Ann <ANN@x.org>");
    EXPECT_STREQ(m.recipients[0].addr.c_str(), "ann@x.org");
    EXPECT_EQ(m.recipients[1].kind, CommMail::kindCc);
    EXPECT_TRUE(m.recipients[1].skip);
    EXPECT_TRUE(m.hasTextPart("TEXT/HTML"));
    EXPECT_FALSE(m.hasTextPart("text/enriched"));
}

TEST(CommMailTest, MessageIdRoundTrips)
{
    struct Row
    {
        uint32_t a, b;
    };
    const Row rows[] = {{0x1A2B, 0xFF}, {0, 0x10}, {7, 0}, {0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a);
        CommMail m;
        m.makeMessageId("@mail.example", row.a, row.b);
        const std::string id = m.messageId.c_str();
        EXPECT_EQ(id.front(), '<');
        EXPECT_EQ(id.find("@mail.example>"), id.size() - 14);
        EXPECT_EQ(id.find('!') != std::string::npos, row.a != 0);
        EXPECT_EQ(id.find('$') != std::string::npos, row.b != 0);
        PString suffix("old");
        uint32_t a = 9, b = 9;
        EXPECT_STREQ(m.parseMessageId(suffix, a, b), id.c_str());
        EXPECT_STREQ(suffix.c_str(), "@mail.example");
        EXPECT_EQ(a, row.a);
        EXPECT_EQ(b, row.b);
    }
}

TEST(CommMailTest, MessageIdsDifferAndUseUpperCaseHex)
{
    CommMail m;
    m.makeMessageId("@x", 0xABC, 0);
    const PString first = m.messageId;
    m.makeMessageId("@x", 0xABC, 0);
    EXPECT_NE(first, m.messageId);
    EXPECT_EQ(std::string(first.c_str()).rfind("<ABC!", 0), 0u);
}

TEST(CommMailTest, ParseMessageIdOfForeignIds)
{
    struct Row
    {
        const char* id;
        const char* suffix;
        uint32_t a, b;
    };
    const Row rows[] = {{"<abc@host>", "@host", 0, 0}, // no '!' and no '$': nothing read
                        {"<12$34@h>", "@h", 0, 0x12},
                        {"<5!6@h>", "@h", 5, 0},
                        {"<no-at>", "", 0, 0},
                        {"<x@open", "", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        CommMail m;
        m.messageId = row.id;
        PString suffix;
        uint32_t a = 9, b = 9;
        m.parseMessageId(suffix, a, b);
        EXPECT_STREQ(suffix.c_str(), row.suffix);
        EXPECT_EQ(b, row.b);
        if (strchr(row.id, '!'))
            EXPECT_EQ(a, row.a);
        else
            EXPECT_EQ(a, 0u);
    }
}
} // namespace
