#include "platform/core/urlopener.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/inputevent.h"

namespace platform
{
namespace
{
// An opener program in a private folder that appends its argument count and arguments to a file.
class UrlOpenerTest : public ::testing::Test
{
protected:
    UrlOpenerTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "opener.XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        record = folder + "/record.txt";
        program = folder + "/opener";
        std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" << record << "'\necho >> '" << record
                               << "'\n";
        chmod(program.c_str(), 0700);
        saved = UrlOpener::instance().getProgram();
        UrlOpener::instance().setProgram(program.c_str());
    }
    ~UrlOpenerTest() override
    {
        UrlOpener::instance().waitAll();
        UrlOpener::instance().setProgram(saved.c_str());
        std::filesystem::remove_all(folder);
    }

    std::string recorded()
    {
        UrlOpener::instance().waitAll();
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder, record, program, saved;
};
}

TEST_F(UrlOpenerTest, EachAddressIsTheProgramsOnlyArgumentWithoutAShell)
{
    EXPECT_TRUE(UrlOpener::instance().open("https://x.example/a b;touch pwned$(id)`id`"));
    // The openers run on their own: each is waited for, so the record keeps their order.
    UrlOpener::instance().waitAll();
    EXPECT_TRUE(UrlOpener::instance().open("mailto:a@b.example?subject='x'"));
    EXPECT_EQ(recorded(), "1|https://x.example/a b;touch pwned$(id)`id`|\n1|mailto:a@b.example?subject='x'|\n");
}

TEST_F(UrlOpenerTest, EmptyAndOptionLikeAddressesAreRefused)
{
    for (const char* url : {"", "-", "--help", static_cast<const char*>(nullptr)}) {
        errno = 0;
        EXPECT_FALSE(UrlOpener::instance().open(url));
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(recorded(), "");
}

TEST_F(UrlOpenerTest, AMissingProgramIsReported)
{
    UrlOpener::instance().setProgram((folder + "/none").c_str());
    EXPECT_FALSE(UrlOpener::instance().open("https://x.example/"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(CurrentEvent, ModifiersExistOnlyWhileAnEventIsHandledAndNestedEventsRestoreTheOuter)
{
    EXPECT_FALSE(currentEventModifiers().has_value());
    {
        CurrentEventScope outer(modifierShift);
        EXPECT_EQ(currentEventModifiers(), std::optional<uint64_t>(modifierShift));
        {
            CurrentEventScope inner(modifierShift | modifierControl);
            EXPECT_EQ(currentEventModifiers(), std::optional<uint64_t>(modifierShift | modifierControl));
        }
        EXPECT_EQ(currentEventModifiers(), std::optional<uint64_t>(modifierShift));
    }
    EXPECT_FALSE(currentEventModifiers().has_value());
}
}
