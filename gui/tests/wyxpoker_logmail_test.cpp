#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/logfilesender.h"
#include "gui/logmailsettings.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/unziplisting.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/tests/manualclock.h"
#include "plib/tests/pcompresstestutil.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/tests/smtptestservers.h"

namespace
{
const char* const userIniName = "com.kestrune.KestruneBE.user.ini";
const char* const recipient = "support@kestrune.test";

// A port of 127.0.0.1 that refuses every connection: bound, never listening.
class RefusingPort
{
public:
    RefusingPort()
    {
        sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (sock < 0 || bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            ADD_FAILURE() << "cannot bind a refusing port";
        boundPort = ntohs(addr.sin_port);
    }
    ~RefusingPort() { close(sock); }
    int port() const { return boundPort; }

private:
    int sock = -1;
    int boundPort = 0;
};

// The module with its mail settings in the application ini, the main clock moved by hand (it times
// the poll and the pauses between attempts), the log folder holding two logs.
class LogMailTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        platform::setMainClock(&clock);
        AppModuleTest::SetUp();
        start("[Options]\nSound=1\n");
        module->setCaption("Kestrune");
        setAppIni("App", "Domain", "kestrune.test");
        setAppIni("Mail", "host", "127.0.0.1");
        setAppIni("Mail", "to", recipient);
        writeLog("Kestrune.log", sampleText(3000));
        writeLog("NetworkStatusReport.log", "network\n");
    }
    void TearDown() override
    {
        AppModuleTest::TearDown();
        platform::setMainClock(nullptr);
    }

    void setAppIni(const char* section, const char* key, const char* value)
    {
        module->appIniTable().getOrCreateSection(section)->items.emplace_back(key, value);
    }
    void writeLog(const std::string& name, const std::string& text) const
    {
        htmltest::writeFile(std::string(module->getLogPath().c_str()) + name, text);
    }
    void logIn(const char* name)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = name;
        module->setAuth(credentials);
        module->confirmAuth(nullptr, 1, false);
    }
    std::string archivePath() const
    {
        return std::string(module->getUserDataPath().c_str()) + AppModule::logZipFileName;
    }

    // Waits in real time (the thread works on its own) until the test holds; false after 20 s.
    static bool eventually(const std::function<bool()>& test)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!test()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Waits until the log holds the text.
    bool logged(const std::string& text) const
    {
        return eventually([&] { return log.text().find(text) != std::string::npos; });
    }
    // One tick of the poll timer.
    void poll()
    {
        clock.advanceMs(1000);
        htmltest::pumpMainLoop();
    }
    // Polls until the poll has seen the final state of this many sends.
    bool pollUntilCompleted(size_t sends = 1)
    {
        return eventually([&] {
            poll();
            return log.count("PostLogFiles: completed") == sends;
        });
    }
    // Whether a box with the text and icon was shown.
    bool shown(const std::string& key, int icon) const
    {
        return log.text().find("(MSGBOX) shown: text '" + key + "', caption 'Kestrune', buttons 1:TXTCLI_OK, icon " +
                               std::to_string(icon) + "\n") != std::string::npos;
    }
    // Goes through the three failing attempts, each after a pause of one second on the clock.
    void expectThreeAttemptsOneSecondApart()
    {
        for (int n = 0; n < AppModule::LogFileSenderThread::attempts; ++n) {
            const std::string line = "LogFileSenderThread: attempt " + std::to_string(n) + " '";
            ASSERT_TRUE(logged(line)) << log.text();
            clock.awaitReads(3); // the pause has read its start
            clock.advanceMs(999);
            clock.awaitReads(3);
            const std::string next = "LogFileSenderThread: attempt " + std::to_string(n + 1) + " '";
            EXPECT_EQ(log.text().find(next), std::string::npos) << "attempt " << n + 1 << " before its second";
            EXPECT_FALSE(log.has("LogFileSenderThread: Failure"));
            clock.advanceMs(1);
        }
        EXPECT_TRUE(logged("LogFileSenderThread: Failure")) << log.text();
        EXPECT_EQ(log.count("LogFileSenderThread: attempt "), 3u);
    }

    platform::ManualClock clock;
};

std::string withoutCarriageReturns(const PString& text)
{
    std::string out(text.c_str());
    std::erase(out, '\r');
    return out;
}

TEST_F(LogMailTest, MailArrivesWithTheArchiveAndThePollReportsItSent)
{
    AiosmtpdServer server;
    setAppIni("Mail", "port", std::to_string(server.port()).c_str());
    logIn("jo.doe-1");
    module->OnPostLogFiles("It froze.\nTwice.");
    EXPECT_TRUE(log.has("OnPostLogFiles()"));
    EXPECT_TRUE(log.has("PostLogFiles: started sending..."));
    EXPECT_TRUE(std::filesystem::exists(archivePath()));

    ASSERT_TRUE(logged("LogFileSenderThread: Success")) << log.text();
    EXPECT_TRUE(log.has("LogFileSenderThread: starting..."));
    ASSERT_TRUE(pollUntilCompleted());
    EXPECT_TRUE(shown("TXTCLI_Log_Files_Have_Been_SentX", 64)) << log.text();
    EXPECT_FALSE(std::filesystem::exists(archivePath()));

    EXPECT_EQ(server.envelope(1), std::string("jo_doe_1.user@kestrune.local\n") + recipient + "\n");
    const std::string data = server.data(1);
    EXPECT_NE(data.find("\r\nSubject: \r\n"), std::string::npos);
    EXPECT_NE(data.find("From: jo_doe_1.user@kestrune.local\r\n"), std::string::npos);
    CommMail mail;
    mail.parse(data.data(), data.size());
    ASSERT_EQ(mail.recipients.size(), 1u);
    EXPECT_EQ(mail.recipients[0].kind, CommMail::kindTo);
    EXPECT_STREQ(mail.recipients[0].addr.c_str(), recipient);
    EXPECT_STREQ(mail.subject.c_str(), "");
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_EQ(withoutCarriageReturns(mail.textParts[0].text),
              "The attachment contains log files for user: jo.doe-1\nIt froze.\nTwice.");
    EXPECT_STREQ(mail.textParts[0].charset.c_str(), "utf-8");
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_STREQ(mail.attachments[0].contentType.c_str(), "application/x-gzip");
    EXPECT_STREQ(mail.attachments[0].name.c_str(), "KRMacLogZip.zip");
    const std::string zip = folder.path("received.zip");
    htmltest::writeFile(zip, std::string(reinterpret_cast<const char*>(mail.attachments[0].data.ptr()),
                                         mail.attachments[0].data.size()));
    EXPECT_EQ(unzipListed(zip, folder.path("unzip.out")), (std::vector<std::string>{"Kestrune.log", "NetworkStatusReport.log", userIniName}));
}

TEST_F(LogMailTest, ArchiveThatCannotBeReadGoesOutAsAMailWithoutAttachmentFromUnknown)
{
    // A folder where the archive belongs: it is neither written nor read.
    std::filesystem::create_directories(archivePath() + "/keep");
    AiosmtpdServer server;
    setAppIni("Mail", "port", std::to_string(server.port()).c_str());
    module->OnPostLogFiles("");
    ASSERT_TRUE(logged("LogFileSenderThread: Success")) << log.text();
    ASSERT_TRUE(pollUntilCompleted());
    EXPECT_TRUE(shown("TXTCLI_Log_Files_Have_Been_SentX", 64));
    EXPECT_EQ(server.envelope(1), std::string("unknown.user@kestrune.local\n") + recipient + "\n");
    CommMail mail;
    const std::string data = server.data(1);
    mail.parse(data.data(), data.size());
    EXPECT_TRUE(mail.attachments.empty());
    ASSERT_EQ(mail.textParts.size(), 1u);
    EXPECT_TRUE(withoutCarriageReturns(mail.textParts[0].text).starts_with("The attachment contains log files for user: \n"));
    EXPECT_EQ(data.find("Content-Disposition: attachment"), std::string::npos);
}

TEST_F(LogMailTest, HexadecimalPortsReachTheServer)
{
    AiosmtpdServer server;
    char hex[16];
    snprintf(hex, sizeof hex, "0x%X", server.port());
    setAppIni("Mail", "port", hex);
    module->OnPostLogFiles("first");
    ASSERT_TRUE(logged("LogFileSenderThread: Success")) << log.text();
    ASSERT_TRUE(pollUntilCompleted());
    module->appIniTable().getSection("Mail")->items.back().value = hex + 1; // "x..."
    module->OnPostLogFiles("second");
    ASSERT_TRUE(pollUntilCompleted(2)) << log.text();
    EXPECT_EQ(log.count("LogFileSenderThread: Success"), 2u);
    EXPECT_TRUE(server.stored(2));
}

TEST_F(LogMailTest, EveryAttemptRefusedEndsInFailureAndTheNotSentMessage)
{
    RefusingPort refusing;
    setAppIni("Mail", "port", std::to_string(refusing.port()).c_str());
    module->OnPostLogFiles("message");
    expectThreeAttemptsOneSecondApart();
    ASSERT_TRUE(pollUntilCompleted());
    EXPECT_TRUE(shown("TXTCLI_ErrorX_log_files_have_NOT_been_ELL", 64)) << log.text();
    EXPECT_FALSE(std::filesystem::exists(archivePath()));
}

TEST_F(LogMailTest, RecipientRefusedByTheServerIsAFailedAttemptEachTime)
{
    ScriptedSmtpServer server;
    server.connections = 3;
    server.replies["RCPT"] = "550 no such user\r\n";
    server.start();
    setAppIni("Mail", "port", std::to_string(server.port()).c_str());
    module->OnPostLogFiles("message");
    expectThreeAttemptsOneSecondApart();
    const std::string received = server.received();
    EXPECT_EQ(received.find("DATA"), std::string::npos);
    const std::string rcpt = std::string("RCPT TO:<") + recipient + ">\r\n";
    size_t rcpts = 0;
    for (size_t at = received.find(rcpt); at != std::string::npos; at = received.find(rcpt, at + 1))
        ++rcpts;
    EXPECT_EQ(rcpts, 3u);
    ASSERT_TRUE(pollUntilCompleted());
    EXPECT_TRUE(shown("TXTCLI_ErrorX_log_files_have_NOT_been_ELL", 64));
}

TEST_F(LogMailTest, SecondRequestWhileSendingIsRefusedAtOnceAndTheFirstReportsItsOwnResult)
{
    RefusingPort refusing;
    setAppIni("Mail", "port", std::to_string(refusing.port()).c_str());
    module->OnPostLogFiles("first");
    ASSERT_TRUE(logged("LogFileSenderThread: attempt 0 '"));
    module->OnPostLogFiles("second");
    EXPECT_TRUE(log.has("PostLogFiles: already sending files..."));
    EXPECT_TRUE(shown("TXTCLI_ErrorX_log_files_have_NOT_been_ELL", 48)) << log.text();
    EXPECT_EQ(log.count("PostLogFiles: started sending..."), 1u);
    // The running send's archive stays until that send is over.
    EXPECT_TRUE(std::filesystem::exists(archivePath()));
    EXPECT_FALSE(shown("TXTCLI_ErrorX_log_files_have_NOT_been_ELL", 64));

    expectThreeAttemptsOneSecondApart();
    ASSERT_TRUE(pollUntilCompleted());
    EXPECT_TRUE(shown("TXTCLI_ErrorX_log_files_have_NOT_been_ELL", 64));
    EXPECT_FALSE(std::filesystem::exists(archivePath()));
}

TEST_F(LogMailTest, PollWithoutASenderStopsItsTimer)
{
    RefusingPort refusing;
    setAppIni("Mail", "port", std::to_string(refusing.port()).c_str());
    module->OnPostLogFiles("message");
    expectThreeAttemptsOneSecondApart();
    ASSERT_TRUE(pollUntilCompleted());
    const size_t boxes = log.count("(MSGBOX) shown");
    poll();
    poll();
    EXPECT_EQ(log.count("(MSGBOX) shown"), boxes);
    EXPECT_EQ(log.count("PostLogFiles: completed"), 1u);
}

struct PortCase
{
    const char* name;
    const char* value; // null: no key
    int32_t port;
};

class LogMailPort : public AppModuleTest, public testing::WithParamInterface<PortCase>
{
};

TEST_P(LogMailPort, ReadAsTheIniNumberRuleSays)
{
    start();
    if (GetParam().value)
        module->appIniTable().getOrCreateSection("Mail")->items.emplace_back("port", GetParam().value);
    EXPECT_EQ(module->getLogMailPort(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(, LogMailPort,
                         testing::Values(PortCase{"HexWithZeroX", "0x1A", 26}, PortCase{"HexWithX", "x1A", 26},
                                         PortCase{"Decimal", "2525", 2525}, PortCase{"Empty", "", 25},
                                         PortCase{"Missing", nullptr, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SenderCase
{
    const char* name;
    const char* userName;
    const char* localPart;
};

class LogMailSender : public testing::TestWithParam<SenderCase>
{
};

TEST_P(LogMailSender, LocalPartKeepsAsciiLettersAndDigits)
{
    EXPECT_STREQ(AppModule::LogFileSenderThread::senderLocalPart(GetParam().userName).c_str(),
                 GetParam().localPart);
}

INSTANTIATE_TEST_SUITE_P(, LogMailSender,
                         testing::Values(SenderCase{"DotAndDash", "jo.doe-1", "jo_doe_1.user"},
                                         SenderCase{"Empty", "", "unknown.user"},
                                         SenderCase{"CaseKept", "JoDoe", "JoDoe.user"},
                                         SenderCase{"EachUtf8Byte", "J\xc3\xbcrgen", "J__rgen.user"},
                                         SenderCase{"AddressCharacters", "a@b <c>", "a_b__c_.user"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogMailSettings, NamesStayOneWordOfAnAddress)
{
    EXPECT_STREQ(LogMailSettings::mailbox(), "logs");
    EXPECT_STREQ(LogMailSettings::mailDomain(), "kestrune.local");
    EXPECT_EQ(LogMailSettings::replyTimeoutMs(), 60000);
    for (const char* bad : {"", "a b", "a@b", "a>b", "a\r\nRCPT TO:<x>"}) {
        EXPECT_FALSE(LogMailSettings::set("maildomain", bad)) << bad;
        EXPECT_FALSE(LogMailSettings::set("mailbox", bad)) << bad;
    }
    EXPECT_FALSE(LogMailSettings::set("replytimeoutms", "0"));
    EXPECT_FALSE(LogMailSettings::set("replytimeoutms", "99999999999"));
    EXPECT_TRUE(LogMailSettings::set("maildomain", "mail.example-brand.org"));
    EXPECT_STREQ(LogMailSettings::mailDomain(), "mail.example-brand.org");
    LogMailSettings::reset();
    EXPECT_STREQ(LogMailSettings::mailDomain(), "kestrune.local");
}

TEST_F(AppModuleTest, SavingLogsWritesTheUsersArchiveAndShowsNothing)
{
    start();
    module->setCaption("Kestrune");
    const std::string target = folder.path("saved.zip");
    module->zipLogFiles(target.c_str());
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(log.count("(MSGBOX) shown"), 0u);
}
}
