#include <sys/ioctl.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "plib/pclock.h"
#include "plib/perror.h"
#include "plib/psocket.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commurl.h"
#include "rovazuz2a/tests/loopbacklistener.h"

namespace
{
struct CodingRow
{
    const char* name;
    std::string input;
    const char* output;
};

const CodingRow encodeRows[] = {
    {"SpaceAndPunctuation", "a b&c=d", "a+b%26c%3Dd"},
    {"HighByte", "\xE9", "%E9"},
    {"UnreservedMarksAreEscapedToo", "-_.~", "%2D%5F%2E%7E"},
    {"LettersAndDigits", "AZaz09", "AZaz09"},
    {"ControlByte", "\t", "%09"},
};

TEST(CommCgiTest, UrlEncode)
{
    for (const CodingRow& row : encodeRows) {
        SCOPED_TRACE(row.name);
        PString out("x");
        CommCgi::urlEncode(out, row.input.c_str());
        EXPECT_EQ(std::string(out.c_str()), std::string("x") + row.output);
    }
}

TEST(CommCgiTest, UrlEncodeOfARangeTakesZeroBytesInside)
{
    const char text[] = {'a', '\0', 'b', 'c'};
    PString out;
    CommCgi::urlEncode(out, text, text + 3);
    EXPECT_STREQ(out.c_str(), "a%00b");
}

const CodingRow decodeRows[] = {
    {"LowerCaseHex", "a+b%26c%3dd", "a b&c=d"},
    {"UpperCaseHex", "%41%42", "AB"},
    {"ZeroByteLeftOut", "a%00b", "ab"},
    {"OtherBytesCopied", "x.y~z", "x.y~z"},
};

TEST(CommCgiTest, UrlDecode)
{
    for (const CodingRow& row : decodeRows) {
        SCOPED_TRACE(row.name);
        PString out;
        CommCgi::urlDecode(out, row.input.c_str());
        EXPECT_STREQ(out.c_str(), row.output);
    }
}

const CodingRow brokenEscapeRows[] = {
    {"NotHex", "ab%G1", "ab"},
    {"PercentAtTheEnd", "ab%", "ab"},
    {"OneDigitAtTheEnd", "ab%4", "ab"},
    {"SecondNotHex", "%4x", ""},
};

TEST(CommCgiTest, UrlDecodeRefusesBrokenEscapesKeepingWhatCameBefore)
{
    for (const CodingRow& row : brokenEscapeRows) {
        SCOPED_TRACE(row.name);
        PString out;
        try {
            CommCgi::urlDecode(out, row.input.c_str());
            ADD_FAILURE() << "no error";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), "CommCgi URL: Unexpected symbol after '%' sign");
        }
        EXPECT_STREQ(out.c_str(), row.output);
    }
}

TEST(CommCgiTest, UrlDecodeStopsAtTheRangeEnd)
{
    const char text[] = "ab%41";
    PString out;
    EXPECT_THROW(CommCgi::urlDecode(out, text, text + 4), PInternalError);
    CommCgi::urlDecode(out, text, text + 2);
    EXPECT_STREQ(out.c_str(), "abab");
}

TEST(CommCgiTest, HtmlEscape)
{
    PString out;
    CommCgi::htmlEscape(out, "1 < 2 & \"x\" > 'y'");
    EXPECT_STREQ(out.c_str(), "1 &lt; 2 &amp; &quot;x&quot; &gt; 'y'");
}

// A connected client socket and the accepted peer end on loopback.
class LineReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.connect("127.0.0.1", listener.port());
        peer = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
    }
    void TearDown() override
    {
        if (peer >= 0)
            close(peer);
    }

    void send(const std::string& bytes) { ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // Waits until the client has taken every byte sent so far off its socket.
    bool clientDrained()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int pending = 1;
        while (std::chrono::steady_clock::now() < limit && ioctl(client.getSocket(), FIONREAD, &pending) == 0 && pending)
            std::this_thread::yield();
        return pending == 0;
    }

    LoopbackListener listener;
    PBaseSocket client;
    int peer = -1;
};

TEST_F(LineReaderTest, ALineSplitOverTwoReceivesIsReturnedWhole)
{
    CommSocketLineReader reader(client, 0);
    PString line;
    std::thread reading([&] { reader.readLine(line); });
    send("hel");
    ASSERT_TRUE(clientDrained());
    send("lo\r\n");
    reading.join();
    EXPECT_STREQ(line.c_str(), "hello");
}

TEST_F(LineReaderTest, TwoLinesInOneReceiveComeFromTwoCallsAndTheSecondNeedsNoReceive)
{
    CommSocketLineReader reader(client, 0);
    send("one\r\ntwo\nrest");
    PString line;
    reader.readLine(line);
    EXPECT_STREQ(line.c_str(), "one");
    EXPECT_EQ(reader.count, 8);
    // The peer is gone: only the buffer can still give the second line.
    shutdown(peer, SHUT_RDWR);
    reader.readLine(line);
    EXPECT_STREQ(line.c_str(), "two");
    EXPECT_EQ(reader.count, 4);
}

TEST_F(LineReaderTest, LfAndCrLfEndLinesAlikeAndZeroBytesAreDropped)
{
    CommSocketLineReader reader(client, 0);
    send(std::string("a\r\nb\nc\0d\r\n\r\n", 13));
    const char* expected[] = {"a", "b", "cd", ""};
    for (const char* e : expected) {
        PString line("old");
        reader.readLine(line);
        EXPECT_STREQ(line.c_str(), e);
    }
}

TEST_F(LineReaderTest, ALongLineFillsTheBufferSeveralTimes)
{
    CommSocketLineReader reader(client, 0);
    const std::string longLine(1000, 'x');
    send(longLine + "\r\nshort\r\n");
    PString line;
    reader.readLine(line);
    EXPECT_EQ(std::string(line.c_str()), longLine);
    reader.readLine(line);
    EXPECT_STREQ(line.c_str(), "short");
}

TEST_F(LineReaderTest, PeerCloseEndsTheReadAndEmptiesTheBuffer)
{
    CommSocketLineReader reader(client, 0);
    send("partial");
    close(peer);
    peer = -1;
    PString line("old");
    try {
        reader.readLine(line);
        ADD_FAILURE() << "no error";
    } catch (const PSystemError& e) {
        EXPECT_EQ(std::string(e.message()).rfind("Socket: connection closed", 0), 0u) << e.message();
    }
    EXPECT_STREQ(line.c_str(), "old");
    EXPECT_EQ(reader.position, 0);
    EXPECT_EQ(reader.count, 0);
}

TEST_F(LineReaderTest, SilentPeerTimesOutOnlyOnceTheTimeHasPassed)
{
    PFakeClock clock;
    CommSocketLineReader reader(client, 5000);
    std::string error;
    std::thread reading([&] {
        PString line;
        try {
            reader.readLine(line);
        } catch (const PSystemError& e) {
            error = e.message();
        }
    });
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advanceMs(4999);
    ASSERT_TRUE(clock.awaitWaiters(1));
    EXPECT_TRUE(error.empty());
    clock.advanceMs(1);
    reading.join();
    EXPECT_EQ(error.rfind("Socket time out", 0), 0u) << error;
}
} // namespace
