#include "plib/perror.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Records what it is told and counts its own destruction.
class RecordingCallback : public PError::Callback
{
public:
    RecordingCallback(std::vector<std::string>* seen, int* destroyed) : seen(seen), destroyed(destroyed) {}
    ~RecordingCallback() override { ++*destroyed; }
    void report(const char* message) override { seen->push_back(message); }

private:
    std::vector<std::string>* seen;
    int* destroyed;
};

// Installs a recording callback for one test and removes it afterwards.
class ErrorCallbackTest : public testing::Test
{
protected:
    void SetUp() override { PError::setCallback(new RecordingCallback(&seen, &destroyed)); }
    void TearDown() override { PError::setCallback(nullptr); }

    std::vector<std::string> seen;
    int destroyed = 0;
};

std::string errnoDescription(int n)
{
    return strerror(n);
}

struct TextRow
{
    const char* name;
    PError (*make)();
    std::string expected;
};

const TextRow textRows[] = {
    {"Assert", [] { return PError(PAssert("", "a/b", 65)); }, "Assertion failed: , file a/b, line 65"},
    {"AssertCondition", [] { return PError(PAssert("x > 0", "f.cpp", -3)); }, "Assertion failed: x > 0, file f.cpp, line -3"},
    {"AssertNullPieces", [] { return PError(PAssert(nullptr, nullptr, 0)); }, "Assertion failed: , file , line 0"},
    {"SystemErrorNumber", [] { return PError(PSystemError("Unable to lock mutex", 22)); },
     "Unable to lock mutex: " + errnoDescription(22) + " (22=0x16)"},
    {"SystemErrorMinusOne", [] { return PError(PSystemError("x", -1)); }, "x: " + errnoDescription(-1) + " (-1=0xFFFFFFFF)"},
    {"SystemErrorUnknownNumber", [] { return PError(PSystemError("y", 100000)); },
     "y: " + errnoDescription(100000) + " (100000=0x186A0)"},
    {"SystemErrorDetail", [] { return PError(PSystemError("Unable to resolve", "no such host")); }, "Unable to resolve: no such host"},
    {"SystemErrorNullDetail", [] { return PError(PSystemError("z", static_cast<const char*>(nullptr))); }, "z: "},
    {"HostNameError", [] { return PError(PHostNameError("host", "detail")); }, "host: detail"},
    {"MemoryZero", [] { return PError(PSystemMemoryError("m", 0)); }, "m: 0x0"},
    {"Memory128", [] { return PError(PSystemMemoryError("_PBlock::_realloc, number of bytes requested", 128)); },
     "_PBlock::_realloc, number of bytes requested: 0x80"},
    {"Memory64Bit", [] { return PError(PSystemMemoryError("m", 0x123456789ABCDEFull)); }, "m: 0x123456789ABCDEF"},
    {"NullMessage", [] { return PError(nullptr); }, ""},
    {"Fatal", [] { return PError(PFatalError("fatal")); }, "fatal"},
    {"Internal", [] { return PError(PInternalError("PStringEncodingAscii: unknown character")); },
     "PStringEncodingAscii: unknown character"},
};

class ErrorText : public testing::TestWithParam<TextRow>
{
};

TEST_P(ErrorText, ComposesTheSystemText)
{
    EXPECT_EQ(GetParam().make().message(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorText, testing::ValuesIn(textRows),
                         [](const testing::TestParamInfo<TextRow>& info) { return info.param.name; });

TEST(ErrorText, ErrnoTextIsTheTailOfTheSystemErrorText)
{
    PString text("old");
    PSystemError::errnoText(text, 2);
    EXPECT_EQ(text.c_str(), errnoDescription(2) + " (2=0x2)");
    PString appended("read: ");
    PSystemError::appendErrnoText(appended, 13);
    EXPECT_EQ(appended.c_str(), "read: " + errnoDescription(13) + " (13=0xD)");
}

TEST(ErrorCounters, EachKindRaisesItsOwnCounter)
{
    struct Row
    {
        const char* name;
        void (*raise)();
        uint32_t exceptions, memory, asserts;
    } rows[] = {
        {"PFatalError", [] { PFatalError("f"); }, 1, 0, 0},
        {"PSystemMemoryError", [] { PSystemMemoryError("m", 1); }, 0, 1, 0},
        {"PAssert", [] { PAssert("", "f", 1); }, 0, 0, 1},
        {"PInternalError", [] { PInternalError("i"); }, 0, 0, 0},
        {"PSystemError", [] { PSystemError("s", 1); }, 0, 0, 0},
        {"PError", [] { PError("e"); }, 0, 0, 0},
    };
    for (const Row& row : rows) {
        uint32_t e = PError::exceptionCount, m = PError::memoryFailureCount, a = PError::assertCount;
        row.raise();
        EXPECT_EQ(PError::exceptionCount - e, row.exceptions) << row.name;
        EXPECT_EQ(PError::memoryFailureCount - m, row.memory) << row.name;
        EXPECT_EQ(PError::assertCount - a, row.asserts) << row.name;
    }
}

TEST(ErrorKinds, AFailedCheckRaisesAnAssertionAndAPassedOneNothing)
{
    try {
        PASSERT(1 + 1 == 3);
        FAIL() << "no assertion";
    }
    catch (const PAssert& e) {
        EXPECT_TRUE(PString::startsWith(e.message(), "Assertion failed: , file ", 25)) << e.message();
    }
    EXPECT_NO_THROW(PASSERT(1 + 1 == 2));
}

TEST(ErrorValue, CopyAndAssignCopyTheText)
{
    PError a("first");
    PError b(a);
    EXPECT_STREQ(b.message(), "first");
    EXPECT_NE(b.message(), a.message());
    PError c("second");
    c = a;
    EXPECT_STREQ(c.message(), "first");
    c = c;
    EXPECT_STREQ(c.message(), "first");
    std::vector<PError> errors(3, PError("many"));
    EXPECT_STREQ(errors[2].message(), "many");
}

TEST_F(ErrorCallbackTest, SeesEveryErrorConstructedButNotCopies)
{
    PAssert assertion("", "a/b", 65);
    PSystemMemoryError memory("m", 16);
    PError copy(assertion);
    PError empty(nullptr);
    std::vector<std::string> expected = {"Assertion failed: , file a/b, line 65", "m: 0x10", ""};
    EXPECT_EQ(seen, expected);
}

TEST_F(ErrorCallbackTest, ReplacingDestroysTheOldOneExactlyOnce)
{
    std::vector<std::string> secondSeen;
    int secondDestroyed = 0;
    PError::setCallback(new RecordingCallback(&secondSeen, &secondDestroyed));
    EXPECT_EQ(destroyed, 1);
    PError("to the second");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(secondSeen, std::vector<std::string>{"to the second"});
    PError::setCallback(nullptr);
    EXPECT_EQ(secondDestroyed, 1);
    EXPECT_EQ(destroyed, 1);
    PError("nobody hears this");
    EXPECT_EQ(secondSeen.size(), 1u);
}

// Raises an error of its own while reporting, as a log that cannot write would.
class RaisingCallback : public PError::Callback
{
public:
    explicit RaisingCallback(int* reports) : reports(reports) {}
    void report(const char*) override
    {
        ++*reports;
        PInternalError("write failed");
    }

private:
    int* reports;
};

TEST(ErrorCallbackNesting, ErrorsRaisedInsideTheCallbackAreNotReportedAgain)
{
    int reports = 0;
    PError::setCallback(new RaisingCallback(&reports));
    PError("outer");
    EXPECT_EQ(reports, 1);
    PError("next");
    EXPECT_EQ(reports, 2);
    PError::setCallback(nullptr);
}

// Holds its report until released, and says when it is destroyed.
class GatedCallback : public PError::Callback
{
public:
    GatedCallback(std::promise<void>& entered_, std::shared_future<void> gate_, std::atomic<bool>& destroyed_)
        : entered(entered_), gate(std::move(gate_)), destroyed(destroyed_)
    {
    }
    ~GatedCallback() override { destroyed = true; }
    void report(const char*) override
    {
        entered.set_value();
        gate.wait();
        EXPECT_FALSE(destroyed) << "destroyed during its report";
    }

private:
    std::promise<void>& entered;
    std::shared_future<void> gate;
    std::atomic<bool>& destroyed;
};

TEST(ErrorCallbackThreads, AReplacedCallbackLivesUntilTheReportInProgressEnds)
{
    std::promise<void> entered, release;
    std::atomic<bool> destroyed{false};
    PError::setCallback(new GatedCallback(entered, release.get_future().share(), destroyed));
    std::thread raiser([] { PSystemMemoryError("raised", 1); });
    entered.get_future().wait();
    // Replaced while another thread is inside its report.
    PError::setCallback(nullptr);
    EXPECT_FALSE(destroyed);
    release.set_value();
    raiser.join();
    EXPECT_TRUE(destroyed);
}

class FlagHandler : public PErrorHandler
{
public:
    void handle() override
    {
        ran = true;
        throw PInternalError("handler failed");
    }
    bool ran = false;
};

TEST(ErrorHandler, ConstructionUnblocksSigusr1AndInvokeSwallows)
{
    bool blockedAfter = true;
    std::thread([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        FlagHandler handler;
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        blockedAfter = sigismember(&now, SIGUSR1);
        EXPECT_NO_THROW(handler.invoke());
        EXPECT_TRUE(handler.ran);
    }).join();
    EXPECT_FALSE(blockedAfter);
}

TEST(ErrorAbort, AbortHandlerThrowsInsteadOfEndingTheProcess)
{
    try {
        plibAbortHandler();
    }
    catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "abort() called");
    }
}
}
