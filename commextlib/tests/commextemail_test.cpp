#include <string>

#include <gtest/gtest.h>

#include "commextlib/commextemail.h"
#include "plib/perror.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/tests/commmailtest.h"
#include "rovazuz2a/tests/commrtabletestlog.h"

namespace
{
std::string formatted(const CommExtEmail& mail)
{
    PString out;
    mail.format(out);
    return out.c_str();
}

const std::string multipartMail = "From: Ann <ann@x.org>\r\n"
                                  "Content-Type: multipart/alternative; boundary=\"B\"\r\n"
                                  "\r\n"
                                  "--B\r\n"
                                  "Content-Type: text/plain; charset=utf-8\r\n"
                                  "Content-Transfer-Encoding: quoted-printable  \r\n"
                                  "\r\n"
                                  "plain=3D\r\n"
                                  "--B\r\n"
                                  "Content-Type: text/html\r\n"
                                  "\r\n"
                                  "<p>x</p>\r\n"
                                  "--B--\r\n";

TEST(CommExtEmailTest, WithoutContentTypeTheWholeBodyStaysInTop)
{
    CommExtEmail mail;
    mail.load("Subject:  hi  \r\nX-A: 1\r\n\r\nline 1\r\nline 2\r\n");
    EXPECT_FALSE(mail.error);
    ASSERT_EQ(mail.top.headers.size(), 2u);
    EXPECT_STREQ(mail.top.headers[0].value.c_str(), "hi");
    EXPECT_STREQ(mail.top.body.c_str(), "line 1\r\nline 2\r\n");
    EXPECT_TRUE(mail.top.subParts.empty());
}

TEST(CommExtEmailTest, AddressHeadersGiveOneEntryPerMailbox)
{
    CommExtEmail mail;
    mail.load("to : a@x, \"B\" <B@X>, c@x\r\nFROM: f@x\r\n\r\n");
    ASSERT_EQ(mail.addresses.size(), 4u);
    const char* headers[] = {"to", "to", "to", "FROM"};
    const char* addrs[] = {"a@x", "b@x", "c@x", "f@x"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(mail.addresses[i].header.c_str(), headers[i]);
        EXPECT_STREQ(mail.addresses[i].addr.c_str(), addrs[i]);
    }
    EXPECT_STREQ(mail.addresses[1].text.c_str(), "\"B\" <B@X>");
    ASSERT_EQ(mail.top.headers.size(), 2u);
    EXPECT_STREQ(mail.top.headers[0].value.c_str(), "a@x, \"B\" <B@X>, c@x");
    EXPECT_TRUE(mail.top.headers[0].params.empty());
}

TEST(CommExtEmailTest, ParametersKeepQuotesAndAWordWithoutEqualsIsANamelessValue)
{
    CommExtEmail mail;
    mail.load("Content-Disposition: attachment ; filename=\"a b.txt\" ; inline-word\r\n\r\nbody");
    ASSERT_EQ(mail.top.headers.size(), 1u);
    const CommExtEmail::Header& h = mail.top.headers[0];
    EXPECT_STREQ(h.value.c_str(), "attachment ");
    ASSERT_EQ(h.params.size(), 2u);
    EXPECT_STREQ(h.params[0].name.c_str(), "filename");
    EXPECT_STREQ(h.params[0].value.c_str(), "a b.txt");
    EXPECT_EQ(h.params[0].quote, '"');
    EXPECT_STREQ(h.params[1].name.c_str(), "");
    EXPECT_STREQ(h.params[1].value.c_str(), "inline-word");
    EXPECT_EQ(h.params[1].quote, 0);
    PString out;
    mail.formatHeaders(out);
    EXPECT_STREQ(out.c_str(), "Content-Disposition: attachment ; filename=\"a b.txt\"; inline-word\r\n\r\n");
}

TEST(CommExtEmailTest, MultipartBodiesBecomeATreeOfRawParts)
{
    for (bool withLength : {false, true}) {
        SCOPED_TRACE(withLength);
        CommExtEmail mail;
        if (withLength)
            mail.load(multipartMail.data(), multipartMail.size());
        else
            mail.load(multipartMail.c_str());
        EXPECT_FALSE(mail.error);
        ASSERT_EQ(mail.top.subParts.size(), 2u);
        const CommExtEmail::Part& plain = *mail.top.subParts[0];
        EXPECT_STREQ(plain.body.c_str(), "plain=3D");
        ASSERT_EQ(plain.headers.size(), 2u);
        EXPECT_STREQ(plain.headers[1].value.c_str(), "quoted-printable");
        EXPECT_STREQ(mail.top.subParts[1]->body.c_str(), "<p>x</p>");
        EXPECT_EQ(formatted(mail), "From: Ann <ann@x.org>\r\nContent-Type: multipart/alternative; boundary=\"B\"\r\n\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n\r\nplain=3D"
                                   "Content-Type: text/html\r\n\r\n<p>x</p>");
    }
}

TEST(CommExtEmailTest, LengthLimitsTheMail)
{
    const std::string text = "X-A: 1\r\n\r\nbody and more";
    CommExtEmail mail;
    mail.load(text.data(), text.size() - 9);
    EXPECT_STREQ(mail.top.body.c_str(), "body");
}

TEST(CommExtEmailTest, FindBodyChoosesAPartAReaderMayBeShown)
{
    struct Row
    {
        const char* name;
        std::string mail;
        const char* type;
        bool found;
        const char* body;
        const char* encoding;
        const char* charset;
    };
    const std::string head = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n";
    const Row rows[] = {
        {"FirstOfTheType", multipartMail, "TEXT/PLAIN", true, "plain=3D", "quoted-printable", "utf-8"},
        {"Html", multipartMail, "text/html", true, "<p>x</p>", "", ""},
        {"NoSuchType", multipartMail, "text/enriched", false, "", "", ""},
        {"NoContentType", "\r\nbody", "text/plain", false, "", "", ""},
        {"Attachment", head + "Content-Type: text/plain\r\nContent-Disposition: attachment\r\n\r\nx\r\n--b--",
         "text/plain", false, "", "", ""},
        {"NamedPart", head + "Content-Type: text/plain; name=a.txt\r\n\r\nx\r\n--b--", "text/plain", false, "", "", ""},
        {"Inline", head + "Content-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nx\r\n--b--", "text/plain",
         true, "x", "", ""},
        {"InlineIsCaseSensitive", head + "Content-Type: text/plain\r\nContent-Disposition: Inline\r\n\r\nx\r\n--b--",
         "text/plain", false, "", "", ""},
        {"RefusedThenNextPart",
         head + "Content-Type: text/plain; name=a\r\n\r\nx\r\n--b\r\nContent-Type: text/plain\r\n\r\ny\r\n--b--",
         "text/plain", true, "y", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommExtEmail mail;
        mail.load(row.mail.c_str());
        PString body("old"), encoding("old"), charset("old");
        EXPECT_EQ(mail.findBody(row.type, body, encoding, charset), row.found);
        if (row.found) {
            EXPECT_STREQ(body.c_str(), row.body);
            EXPECT_STREQ(encoding.c_str(), row.encoding);
            EXPECT_STREQ(charset.c_str(), row.charset);
        }
    }
}

TEST(CommExtEmailTest, LongValuesFoldAfterCommasWithinTheColumnLimit)
{
    std::string value;
    while (value.size() < 2000)
        value += "recipient" + std::to_string(value.size()) + "@example.com, ";
    CommExtEmail mail;
    mail.load(("X-List: " + value + "\r\n\r\n").c_str());
    PString out;
    mail.formatHeaders(out);
    const std::string text = out.c_str();
    size_t start = 0, lines = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos && end > start; start = end + 2) {
        ++lines;
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 990u);
        if (text.compare(end + 2, 1, " ") == 0) {
            EXPECT_EQ(line.back(), ',') << line;
        }
    }
    EXPECT_GE(lines, 3u);
    // Unfolding gives the value back, its trailing blank included.
    std::string unfolded;
    for (size_t pos = 0; pos < text.size();) {
        const size_t fold = text.find("\r\n ", pos);
        const size_t end = fold == std::string::npos ? text.size() : fold;
        unfolded += text.substr(pos, end - pos);
        pos = fold == std::string::npos ? text.size() : fold + 3;
    }
    EXPECT_EQ(unfolded, "X-List: " + value + "\r\n\r\n");
}

TEST(CommExtEmailTest, FoldingWithoutCommasBreaksAfterSpacesOrAtTheLimit)
{
    struct Row
    {
        const char* name;
        std::string value;
        std::string firstLine;
    };
    const std::string words = std::string(500, 'a') + " " + std::string(600, 'b');
    const Row rows[] = {
        {"AfterTheLastSpace", words, "X: " + std::string(500, 'a') + " "},
        {"AtTheLimit", std::string(1200, 'c'), "X: " + std::string(987, 'c')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommExtEmail mail;
        mail.load(("X: " + row.value + "\r\n\r\n").c_str());
        PString out;
        mail.formatHeaders(out);
        const std::string text = out.c_str();
        EXPECT_EQ(text.substr(0, text.find("\r\n")), row.firstLine);
        EXPECT_EQ(text.compare(row.firstLine.size(), 3, "\r\n "), 0);
    }
}

TEST(CommExtEmailTest, ParametersThatWouldPassTheLimitStartANewLine)
{
    CommExtEmail mail;
    const std::string longValue(970, 'v');
    mail.load(("Content-Type: " + longValue + "; charset=\"utf-8\"; name=x\r\n\r\n").c_str());
    PString out;
    mail.formatHeaders(out);
    EXPECT_EQ(std::string(out.c_str()), "Content-Type: " + longValue + ";\r\n charset=\"utf-8\"; name=x\r\n\r\n");
}

TEST(CommExtEmailTest, HeaderSectionCutShort)
{
    CommExtEmail strict;
    try {
        strict.load("Subject: x\r\nX-A: 1");
        ADD_FAILURE() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "ParsedEmail: Unexpected end of message");
    }
    CommExtEmail tolerant;
    tolerant.tolerant = true;
    tolerant.load("Subject: x\r\nX-A: 1");
    EXPECT_TRUE(tolerant.error);
    EXPECT_EQ(tolerant.top.headers.size(), 2u);
    CommExtEmail noColon;
    noColon.tolerant = true;
    EXPECT_THROW(noColon.load("Subject x\r\n\r\n"), PInternalError);
}

TEST(CommExtEmailTest, MissingClosingDelimiterLoadsTheLastPartAndSetsErrorInBothModes)
{
    for (bool tolerant : {false, true}) {
        SCOPED_TRACE(tolerant);
        CommLogCapture log;
        CommExtEmail mail;
        mail.tolerant = tolerant;
        mail.load("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nfirst\r\n--b\r\nX-P: 1\r\n\r\nlast bit");
        EXPECT_TRUE(mail.error);
        ASSERT_EQ(mail.top.subParts.size(), 2u);
        EXPECT_STREQ(mail.top.subParts[1]->body.c_str(), "last bit");
        EXPECT_TRUE(log.contains("CommExtEmail::_loadBodies readBlock error "
                                 "_CommMimeMultipart: Unexpected end of input stream, p position = "));
    }
}

TEST(CommExtEmailTest, BodyErrorsThrowUnlessTolerant)
{
    struct Row
    {
        const char* name;
        std::string body;
        const char* error;
        size_t subParts; // when tolerant
    };
    const Row rows[] = {
        {"NoFirstDelimiter", "nothing here", "_CommMimeMultipart: Unexpected end of input stream", 0},
        {"BadHeaderLine", "--b\r\nA: 1\rx", "_CommMimeMultipart: '\n' expected", 1},
        {"SymbolAfterBoundary", "--b\r\n\r\nx\r\n--b!", "_CommMimeMultipart: unexpected symbol after boundary", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = "Content-Type: multipart/mixed; boundary=b\r\n\r\n" + row.body;
        CommExtEmail strict;
        strict.quiet = true;
        try {
            strict.load(text.c_str());
            ADD_FAILURE() << "no error";
        } catch (const PError& e) {
            EXPECT_STREQ(e.message(), row.error);
        }
        CommExtEmail tolerant;
        tolerant.tolerant = true;
        tolerant.quiet = true;
        tolerant.load(text.c_str());
        EXPECT_TRUE(tolerant.error);
        EXPECT_EQ(tolerant.top.subParts.size(), row.subParts);
    }
}

TEST(CommExtEmailTest, QuietLeavesOutTheOptionalLogLines)
{
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        CommLogCapture log;
        CommExtEmail mail;
        mail.tolerant = true;
        mail.quiet = quiet;
        mail.load("Content-Type: multipart/mixed; boundary=b\r\n\r\nno delimiter text");
        EXPECT_EQ(log.contains("CommExtEmail::_loadBodies skipFirstBlock error"), !quiet);
        EXPECT_EQ(log.contains("no delimiter text"), !quiet);
    }
}

TEST(CommExtEmailTest, MultipartWithoutBoundaryIsAnAssertion)
{
    CommExtEmail mail;
    EXPECT_THROW(mail.load("Content-Type: multipart/mixed\r\n\r\n--\r\n"), PAssert);
}

TEST(CommExtEmailTest, DeepNestingIsRefusedOrMarkedAsAnError)
{
    const std::string text = nestedMail(CommMailSettings::maxMultipartDepth + 1);
    CommExtEmail strict;
    try {
        strict.load(text.c_str());
        ADD_FAILURE() << "no error";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "CommExtEmail: multipart nesting deeper than 16");
    }
    CommExtEmail tolerant;
    tolerant.tolerant = true;
    tolerant.load(text.c_str());
    EXPECT_TRUE(tolerant.error);
}
} // namespace
