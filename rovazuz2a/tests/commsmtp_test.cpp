#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "rovazuz2a/commsmtp.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/smtptestservers.h"

namespace
{
std::vector<CommMail::MailAddress> recipientsOf(const std::vector<std::pair<const char*, bool>>& list)
{
    std::vector<CommMail::MailAddress> out;
    for (const auto& [addr, skip] : list) {
        CommMail::MailAddress& r = out.emplace_back();
        r.text = formatString("Name <%s>", addr);
        r.addr = addr;
        r.skip = skip;
    }
    return out;
}

const std::string ready = "HELO client.example\r\n";

class CommSmtpScriptedTest : public ::testing::Test
{
protected:
    void SetUp() override { smtp.init("127.0.0.1", 0, "client.example"); }

    void start()
    {
        smtp.init("127.0.0.1", server.port(), "client.example");
        server.start();
    }
    // Sends text from "from@x" to the recipients; returns the error text ("" for success).
    std::string send(const std::vector<std::pair<const char*, bool>>& list, const std::string& text = "hello\r\n")
    {
        start();
        try {
            smtp.sendMail("from@x", recipientsOf(list), text.data(), text.size(), 0);
        } catch (const PError& e) {
            return e.message();
        }
        return "";
    }

    CommLogCapture log;
    ScriptedSmtpServer server;
    CommSmtp smtp;
};

TEST_F(CommSmtpScriptedTest, SendsTheCommandsAndTheDotStuffedTextExactly)
{
    EXPECT_EQ(send({{"a@x", false}, {"b@x", false}}, "first\r\n.second\r\n"), "");
    EXPECT_EQ(server.received(), ready + "MAIL FROM:<from@x>\r\nRCPT TO:<a@x>\r\nRCPT TO:<b@x>\r\nDATA\r\n"
                                         "first\r\n..second\r\n\r\n\r\n.\r\nQUIT\r\n");
    EXPECT_TRUE(log.has("MAIL FROM:<from@x>"));
    EXPECT_TRUE(log.has("RCPT TO:<b@x>"));
}

TEST_F(CommSmtpScriptedTest, TextLinesEndedByLfAloneGetCrLfAndTheRestIsTheLastLine)
{
    EXPECT_EQ(send({{"a@x", false}}, "one\n.\nlast"), "");
    EXPECT_NE(server.received().find("DATA\r\none\r\n..\r\nlast\r\n\r\n.\r\nQUIT\r\n"), std::string::npos);
}

TEST_F(CommSmtpScriptedTest, MultiLineRepliesAreReadToTheirLastLine)
{
    server.greeting = "220-first line\r\n220-second\r\n220 ready\r\n";
    server.replies["HELO"] = "250-hello\r\n250-PIPELINING\r\n250 SIZE 1000\r\n";
    server.replies["MAIL"] = "250-fine\r\n250 ok\r\n";
    EXPECT_EQ(send({{"a@x", false}}), "");
    EXPECT_NE(server.received().find(".\r\nQUIT\r\n"), std::string::npos);
}

TEST_F(CommSmtpScriptedTest, AMultiLineReplyIsJudgedByItsLastLine)
{
    server.replies["MAIL"] = "250-looks fine\r\n550 but is not\r\n";
    EXPECT_EQ(send({{"a@x", false}}), "Unexpected SMTP response to MAIL FROM: 550 but is not");
}

TEST_F(CommSmtpScriptedTest, ARefusedRecipientEndsTheMailWithResetAndQuit)
{
    server.rcptReplies = {"250 ok\r\n", "550 no such user\r\n"};
    EXPECT_EQ(send({{"a@x", false}, {"b@x", false}, {"c@x", false}}),
              "Error relaying to Name <b@x>: 550 no such user");
    EXPECT_EQ(server.received(),
              ready + "MAIL FROM:<from@x>\r\nRCPT TO:<a@x>\r\nRCPT TO:<b@x>\r\nRSET\r\nQUIT\r\n");
    EXPECT_TRUE(log.has("CommSmtp::sendMail: _CommSmtpMailTransError while sending mail: "
                        "Error relaying to Name <b@x>: 550 no such user"));
    EXPECT_TRUE(log.has("CommSmtp::sendMail: RSET Ok"));
}

TEST_F(CommSmtpScriptedTest, AllRecipientsSkippedIsRefusedBeforeData)
{
    EXPECT_EQ(send({{"a@x", true}}), "Invalid number of recipients: No valid recipients");
    EXPECT_EQ(server.received(), ready + "MAIL FROM:<from@x>\r\nRSET\r\nQUIT\r\n");
    EXPECT_TRUE(log.has("<a@x> is not sent"));
}

TEST_F(CommSmtpScriptedTest, ARefusedResetIsLogged)
{
    server.replies["DATA"] = "451 try later\r\n";
    server.replies["RSET"] = "500 what\r\n";
    EXPECT_EQ(send({{"a@x", false}}), "Unexpected SMTP response to DATA: 451 try later");
    EXPECT_TRUE(log.has("CommSmtp::sendMail: RSET failed: 500 what"));
}

TEST_F(CommSmtpScriptedTest, RefusalsAndTheirTexts)
{
    struct Row
    {
        const char* name;
        const char* command;
        const char* reply;
        const char* error;
        const char* lastSent; // what ends the bytes the server received
    };
    const Row rows[] = {
        {"Greeting", "", "554 go away\r\n", "Unexpected SMTP prompt: 554 go away", ""},
        {"GreetingWithoutNumber", "", "hello\r\n", "Unexpected SMTP prompt: hello", ""},
        {"Helo", "HELO", "501 bad name\r\n", "Unexpected SMTP response to HELO: 501 bad name", ready.c_str()},
        {"MailFrom", "MAIL", "553 no\r\n", "Unexpected SMTP response to MAIL FROM: 553 no", "RSET\r\nQUIT\r\n"},
        {"DataEnd", "END", "554 spam\r\n", "Unexpected SMTP response to data sent: 554 spam", "RSET\r\nQUIT\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSmtpServer s;
        if (!*row.command)
            s.greeting = row.reply;
        else if (std::string(row.command) == "END")
            s.dataReplies = {row.reply};
        else
            s.replies[row.command] = row.reply;
        smtp.init("127.0.0.1", s.port(), "client.example");
        s.start();
        const std::string text = "x";
        std::string error;
        try {
            smtp.sendMail("from@x", recipientsOf({{"a@x", false}}), text.data(), text.size(), 0);
        } catch (const PInternalError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, row.error);
        const std::string received = s.received();
        const std::string last = row.lastSent;
        EXPECT_EQ(received.substr(received.size() - std::min(received.size(), last.size())), last);
        EXPECT_EQ(received.find("QUIT") != std::string::npos, last.find("QUIT") != std::string::npos);
    }
}

TEST_F(CommSmtpScriptedTest, LineBreaksInEnvelopeTextsAreRefusedBeforeConnecting)
{
    struct Row
    {
        const char* name;
        const char* helo;
        const char* from;
        const char* rcpt;
    };
    const Row rows[] = {{"Helo", "c\r\nRSET", "f@x", "a@x"},
                        {"From", "c", "f@x>\r\nRCPT TO:<evil@x", "a@x"},
                        {"Recipient", "c", "f@x", "a@x>\nRCPT TO:<evil@x"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        smtp.init("127.0.0.1", refusedLoopbackPort(), row.helo);
        try {
            smtp.sendMail(row.from, recipientsOf({{row.rcpt, false}}), "x", 1, 0);
            ADD_FAILURE() << "sent";
        } catch (const PSystemError& e) {
            ADD_FAILURE() << "connected first: " << e.message();
        } catch (const PInternalError& e) {
            EXPECT_NE(std::string(e.message()).find("CR or LF"), std::string::npos) << e.message();
        }
    }
}

TEST_F(CommSmtpScriptedTest, SilentServerTimesOut)
{
    PFakeClock clock;
    server.silent = true;
    start();
    std::string error;
    std::thread sending([&] {
        try {
            smtp.sendMail("from@x", recipientsOf({{"a@x", false}}), "x", 1, 5000);
        } catch (const PError& e) {
            error = e.message();
        }
    });
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(5000);
    sending.join();
    EXPECT_EQ(error.rfind("Socket time out", 0), 0u) << error;
    EXPECT_EQ(server.received(), "");
}

CommMail mailFrom(const char* from)
{
    CommMail mail;
    mail.from.text = mail.from.addr = from;
    mail.addRecipient(CommMail::kindTo, "to@x");
    mail.addTextPart("body");
    return mail;
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST_F(CommSmtpScriptedTest, MultipleMailsGoOnAfterAFailureAndASecondCallSendsOnlyTheFailedOne)
{
    const std::vector<CommMail> mails = {mailFrom("one@x"), mailFrom("two@x"), mailFrom("three@x")};
    uint8_t flags[3] = {};
    server.dataReplies = {"250 ok\r\n", "554 rejected\r\n"};
    start();
    EXPECT_EQ(smtp.sendMultipleMails(mails, flags, 0), 2);
    EXPECT_EQ(std::vector<int>(flags, flags + 3), (std::vector<int>{1, 0, 1}));
    const std::string first = server.received();
    EXPECT_EQ(countOf(first, "MAIL FROM:"), 3);
    EXPECT_EQ(countOf(first, "RSET\r\n"), 1);
    EXPECT_EQ(countOf(first, "QUIT\r\n"), 1);
    EXPECT_TRUE(log.has("CommSmtp::sendMultipleMails(...): _CommSmtpMailTransError while sending mail #2 of 3: "
                        "Unexpected SMTP response to data sent: 554 rejected"));
    EXPECT_TRUE(log.has("CommSmtp::sendMultipleMails(...): RSET Ok"));

    ScriptedSmtpServer again;
    smtp.init("127.0.0.1", again.port(), "client.example");
    again.start();
    EXPECT_EQ(smtp.sendMultipleMails(mails, flags, 0), 1);
    EXPECT_EQ(std::vector<int>(flags, flags + 3), (std::vector<int>{1, 1, 1}));
    const std::string second = again.received();
    EXPECT_EQ(countOf(second, "MAIL FROM:"), 1);
    EXPECT_NE(second.find("MAIL FROM:<two@x>"), std::string::npos);
}

TEST_F(CommSmtpScriptedTest, NoMailsStillGreetsAndQuits)
{
    start();
    EXPECT_EQ(smtp.sendMultipleMails({}, nullptr, 0), 0);
    EXPECT_EQ(server.received(), ready + "QUIT\r\n");
}

TEST_F(CommSmtpScriptedTest, MultipleMailsWithoutFlagsCountWhatWasSent)
{
    server.replies["RSET"] = "421 closing\r\n";
    server.dataReplies = {"554 no\r\n"};
    start();
    EXPECT_EQ(smtp.sendMultipleMails({mailFrom("one@x"), mailFrom("two@x")}, nullptr, 0), 1);
    EXPECT_TRUE(log.has("CommSmtp::sendMultipleMails(...): RSET failed: 421 closing"));
}

// The log mailing's shape: one utf-8 text part, one bare To address, a From whose text and
// address are the same, one gzip attachment; plus a Bcc recipient.
CommMail logMail(const std::string& gz)
{
    CommMail mail;
    mail.from.text = mail.from.addr = "client@example.com";
    mail.addRecipient(CommMail::kindTo, "support@example.com");
    mail.addRecipient(CommMail::kindBcc, "audit@example.com");
    mail.subject = "Client logs";
    mail.addTextPart("Logs attached.\r\n.\r\nA line with a dot above.", "utf-8", 0);
    mail.addBinaryAttachment(reinterpret_cast<const uint8_t*>(gz.data()), gz.size(), "application/x-gzip",
                             "logs.gz");
    return mail;
}

TEST(CommSmtpServerTest, LogMailReachesTheServerAndReadsBack)
{
    AiosmtpdServer server;
    ASSERT_GT(server.port(), 0);
    std::string gz;
    for (int i = 0; i < 5000; ++i)
        gz.push_back(static_cast<char>(i * 31 + (i >> 8)));
    const CommMail mail = logMail(gz);
    CommSmtp smtp;
    smtp.init("127.0.0.1", server.port(), "kestrune");
    smtp.sendMail(mail, 0);

    EXPECT_EQ(server.envelope(1), "client@example.com\nsupport@example.com\naudit@example.com\n");
    const std::string data = server.data(1);
    EXPECT_EQ(data.find("Bcc"), std::string::npos);
    CommMail back;
    back.parse(data.data(), data.size());
    ASSERT_EQ(back.textParts.size(), 1u);
    EXPECT_STREQ(back.textParts[0].text.c_str(), "Logs attached.\r\n.\r\nA line with a dot above.");
    EXPECT_STREQ(back.textParts[0].charset.c_str(), "utf-8");
    ASSERT_EQ(back.recipients.size(), 1u);
    EXPECT_STREQ(back.recipients[0].addr.c_str(), "support@example.com");
    EXPECT_STREQ(back.from.addr.c_str(), "client@example.com");
    ASSERT_EQ(back.attachments.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.attachments[0].data.ptr()),
                          back.attachments[0].data.size()),
              gz);
    EXPECT_STREQ(back.attachments[0].name.c_str(), "logs.gz");
}

TEST(CommSmtpServerTest, ThreeMailsOverOneConnection)
{
    AiosmtpdServer server;
    ASSERT_GT(server.port(), 0);
    CommSmtp smtp;
    smtp.init("127.0.0.1", server.port(), "kestrune");
    const std::vector<CommMail> mails = {mailFrom("one@x"), mailFrom("two@x"), mailFrom("three@x")};
    EXPECT_EQ(smtp.sendMultipleMails(mails, nullptr, 0), 3);
    EXPECT_EQ(server.envelope(1), "one@x\nto@x\n");
    EXPECT_EQ(server.envelope(3), "three@x\nto@x\n");
    EXPECT_FALSE(server.stored(4));
}
} // namespace
