#include "casino/atf/xmllog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "plib/pclock.h"
#include "plib/ptime.h"
#include "plib/tests/plogtestutil.h"

namespace
{
class XmlLogTest : public testing::Test
{
protected:
    // The header's local time of the fake clock's moment.
    std::string stamp()
    {
        PLocalTime t;
        EXPECT_TRUE(PLocalTime::fromTime(static_cast<time_t>(clock.wallTime().sec), &t));
        char text[64];
        snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        return text;
    }

    std::string logOne(const char* message, const char* type, const char* direction, uint32_t reqId)
    {
        PPlainFile file;
        Atf::xmlLogOpen(file, path.c_str());
        Atf::xmlLogWrite(file, message, type, direction, reqId);
        Atf::xmlLogClose(file);
        return readFile(path);
    }

    PFakeClock clock{1700000123};
    LogTestDir dir;
    std::string path = dir.path("log.txt");
};

const char message[] = "<message><msgid>5</msgid><struct><a>1</a></struct></message>";

TEST_F(XmlLogTest, RecordLaysTheMessageOutOneElementALine)
{
    EXPECT_EQ("\n<!-- " + stamp() + "  MSG >>>>>> table -->\n"
                                    "<message>\n"
                                    "  <type>MSG</type>\n"
                                    "  <subtype>in</subtype>\n"
                                    "  <msgid>5</msgid>\n"
                                    "  <struct>\n"
                                    "    <a>1</a>\n"
                                    "  </struct>\n"
                                    "</message>\n",
              logOne(message, "MSG", "in", 0));
}

TEST_F(XmlLogTest, HeaderFollowsTheDirection)
{
    struct Row
    {
        const char* direction;
        std::string header;
    };
    const Row rows[] = {
        {"out", "  table >>>>>> MSG"},
        {"in", "  MSG >>>>>> table"},
        {"other", ""},
    };
    for (const Row& row : rows) {
        const std::string record = logOne("<m><a>1</a></m>", "MSG", row.direction, 0);
        EXPECT_EQ("\n<!-- " + stamp() + row.header + " -->\n", record.substr(0, record.find("-->\n") + 4)) << row.direction;
    }
}

TEST_F(XmlLogTest, RequestIdGetsALineUnlessZero)
{
    EXPECT_EQ(std::string::npos, logOne(message, "MSG", "in", 0).find("reqid"));
    EXPECT_NE(std::string::npos, logOne(message, "MSG", "in", 77).find("\n  <subtype>in</subtype>\n  <reqid>77</reqid>\n"));
}

TEST_F(XmlLogTest, LayoutOfTextAndOddTags)
{
    const std::string record = logOne("lead<m><e/><l></l><x>t<y>1</y></x><!-- c --><open attr", "", "", 0);
    EXPECT_EQ("lead\n"
              "<m>\n"
              "  <e/>\n"
              "  <l></l>\n"
              "  <x>t\n"
              "    <y>1</y>\n"
              "  </x>\n"
              "  <!-- c -->\n"
              "  <open attr\n",
              record.substr(record.find("-->\n") + 4));
}

TEST_F(XmlLogTest, FileIsTruncatedAndOwnerOnly)
{
    writeFile(path, "old content that must go");
    logOne(message, "MSG", "in", 0);
    const std::string text = readFile(path);
    EXPECT_EQ(std::string::npos, text.find("old content"));
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    remove(path.c_str());
    logOne(message, "MSG", "in", 0);
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(XmlLogTest, RecordsAreAppendedInOrder)
{
    PPlainFile file;
    Atf::xmlLogOpen(file, path.c_str());
    Atf::xmlLogWrite(file, "<a><b>1</b></a>", "A", "in", 0);
    Atf::xmlLogWrite(file, "<c><d>2</d></c>", "C", "out", 0);
    Atf::xmlLogClose(file);
    const std::string text = readFile(path);
    EXPECT_LT(text.find("<b>1</b>"), text.find("<d>2</d>"));
}

TEST_F(XmlLogTest, ClosedOrUnopenableLogWritesNothing)
{
    PPlainFile file;
    Atf::xmlLogWrite(file, message, "MSG", "in", 0);
    Atf::xmlLogOpen(file, dir.path("no/such/folder/log.txt").c_str());
    EXPECT_FALSE(file.isOpen());
    Atf::xmlLogWrite(file, message, "MSG", "in", 0);
    EXPECT_FALSE(fileExists(dir.path("no/such/folder/log.txt")));
}

TEST_F(XmlLogTest, FailedWriteClosesTheLogForGood)
{
    PPlainFile file;
    Atf::xmlLogOpen(file, "/dev/full");
    ASSERT_TRUE(file.isOpen());
    Atf::xmlLogWrite(file, message, "MSG", "in", 0);
    EXPECT_FALSE(file.isOpen());
}

TEST_F(XmlLogTest, TimerRecordsCarryHandleTimeoutAndTicks)
{
    const std::string record = [&] {
        PPlainFile file;
        Atf::xmlLogOpen(file, path.c_str());
        Atf::xmlLogWriteTimer(file, "<message><msgid>5</msgid></message>", 3, 1000, "in");
        Atf::xmlLogWriteTimer(file, "<message><msgid>6</msgid></message>", 4, 20, 123456789012ull, "out");
        Atf::xmlLogClose(file);
        return readFile(path);
    }();
    EXPECT_NE(std::string::npos, record.find("  timer >>>>>> table -->\n<message>\n  <type>timer</type>\n"
                                             "  <subtype>in</subtype>\n  <handle>3</handle>\n"
                                             "  <timeout>1000</timeout>\n  <msgid>5</msgid>\n</message>\n"));
    EXPECT_NE(std::string::npos, record.find("  table >>>>>> timer -->\n<message>\n  <type>timer</type>\n"
                                             "  <subtype>out</subtype>\n  <handle>4</handle>\n"
                                             "  <timeout>20</timeout>\n  <ticks2>123456789012</ticks2>\n"
                                             "  <msgid>6</msgid>\n</message>\n"));
}

TEST(XmlLogFileNameTest, NameFromFolderPrefixNumberAndTime)
{
    PFakeClock clock{123};
    struct Row
    {
        const char* prefix;
        const char* folder;
        const char* name;
    };
    const Row rows[] = {
        {"p", nullptr, "/tablelogs/p-7-123.txt"},
        {"p", "", "/tablelogs/p-7-123.txt"},
        {nullptr, "/tmp/logs", "/tmp/logs/7-123.txt"},
        {"", "/tmp/logs/", "/tmp/logs/7-123.txt"},
    };
    for (const Row& row : rows) {
        PString out;
        Atf::xmlLogFileName(7, row.prefix, row.folder, out);
        EXPECT_STREQ(row.name, out.c_str());
    }
}
}
