#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/clicktolaunch.h"
#include "gui/wyxpoker.h"
#include "html/tests/htmltestutil.h"

namespace
{
// A target that records the handler calls of a small command table.
struct Recorder
{
    std::vector<std::string> calls;
    int32_t answer = 1;

    int32_t plain(const char* text)
    {
        calls.push_back(std::string("plain ") + text);
        return answer;
    }
    int32_t argument(const char* begin, const char* end)
    {
        calls.push_back("arg " + std::string(begin, end));
        return answer;
    }
};

using Command = ClickToLaunchCommandT<Recorder>;
// Sorted by strcmp, as the application's table.
const Command recorderTable[] = {
    {"casino", &Recorder::plain, &Recorder::argument, true, true, false},
    {"exit-client", &Recorder::plain, nullptr, false, false, false},
    {"money", nullptr, &Recorder::argument, false, true, false},
    {"news", &Recorder::plain, nullptr, false, true, false},
};

int32_t dispatch(Recorder& recorder, const char* text, int32_t source)
{
    return dispatchClickToLaunch(recorder, std::span<const Command>(recorderTable), text, source);
}

struct DispatchCase
{
    const char* name;
    const char* text;
    int32_t source;
    int32_t result;
    const char* call; // null: no handler runs
};

class ClickToLaunchDispatch : public testing::TestWithParam<DispatchCase>
{
};
}

TEST_P(ClickToLaunchDispatch, RunsTheHandlerTheTextNames)
{
    Recorder recorder;
    EXPECT_EQ(dispatch(recorder, GetParam().text, GetParam().source), GetParam().result);
    if (GetParam().call)
        EXPECT_EQ(recorder.calls, std::vector<std::string>{GetParam().call});
    else
        EXPECT_TRUE(recorder.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    , ClickToLaunchDispatch,
    testing::Values(DispatchCase{"SegmentBeforeTheQuery", "//money/real?x=1", 0, 1, "arg real"},
                    DispatchCase{"NoArgumentAndNoPlainHandler", "money", 0, 0, nullptr},
                    DispatchCase{"EmptySegmentIsNoArgument", "money//", 0, 0, nullptr},
                    DispatchCase{"NotExternalFromTheLaunchLink", "exit-client", 1, 0, nullptr},
                    DispatchCase{"NotExternalFromAPage", "exit-client", 0, 1, "plain exit-client"},
                    DispatchCase{"NamesAreCaseSensitive", "Money/real", 0, 0, nullptr},
                    DispatchCase{"UnknownName", "nosuch/x", 0, 0, nullptr},
                    DispatchCase{"WholeRestKeepsSegmentsAndQuery", "casino/a/b?q=1", 0, 1, "arg a/b?q=1"},
                    DispatchCase{"PlainHandlerGetsTheWholeText", "/news?from=page", 0, 1,
                                 "plain /news?from=page"},
                    DispatchCase{"OnlySlashes", "///", 0, 0, nullptr},
                    DispatchCase{"EmptyPath", "?money/real", 0, 0, nullptr},
                    DispatchCase{"EmptyText", "", 0, -1, nullptr}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST(ClickToLaunchDispatchLog, TellsWhatWasFoundAndWhatTheHandlerAnswered)
{
    htmltest::LogCapture log;
    Recorder recorder;
    recorder.answer = -1;
    EXPECT_EQ(dispatch(recorder, "money/play", 0), -1);
    EXPECT_EQ(dispatch(recorder, "nosuch/x?y", 0), 0);
    EXPECT_EQ(dispatch(recorder, nullptr, 0), -1);
    EXPECT_TRUE(log.has("c2l { 2 } @ 11473"));
    EXPECT_TRUE(log.has("c2l { ? play } -> -1 @ 11489"));
    EXPECT_TRUE(log.has("~c2l { nosuch/x } @ 11455"));
    EXPECT_TRUE(log.has("~c2l {  } @ 11441"));
}

TEST(DeepLinkCommandTable, HoldsSixtySevenNamesInByteOrder)
{
    ASSERT_EQ(deepLinkCommandCount, 67u);
    for (size_t i = 1; i < deepLinkCommandCount; ++i)
        EXPECT_LT(strcmp(deepLinkCommandTable[i - 1].name, deepLinkCommandTable[i].name), 0)
            << deepLinkCommandTable[i].name;
}

TEST(DeepLinkCommandTable, OnlyConnectAndUpdateRunEarlyAndFiveStayInside)
{
    std::vector<std::string> early, inside;
    for (const ClickToLaunchCommand& command : deepLinkCommandTable) {
        if (command.early && command.external)
            early.push_back(command.name);
        if (!command.external)
            inside.push_back(command.name);
    }
    EXPECT_EQ(early, (std::vector<std::string>{"connect", "update"}));
    EXPECT_EQ(inside, (std::vector<std::string>{"close-web-form", "exit-client", "reconnect", "reconnect-close",
                                                "update-to-license"}));
}

TEST(DeepLinkCommandTable, FindsEveryNameAtItsIndex)
{
    const std::span<const ClickToLaunchCommand> table(deepLinkCommandTable);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(ClickToLaunchText::find(table, table[i].name), static_cast<ptrdiff_t>(i));
    EXPECT_EQ(ClickToLaunchText::find(table, "table"), 51);
    EXPECT_EQ(ClickToLaunchText::find(table, "tabl"), -1);
    EXPECT_EQ(ClickToLaunchText::find(table, "zzz"), -1);
    EXPECT_EQ(ClickToLaunchText::find(table, ""), -1);
}

namespace
{
struct LinkCase
{
    const char* url;
    const char* command;  // launchCommand
    const char* stripped; // stripEditionScheme
};

class LaunchLinkText : public testing::TestWithParam<LinkCase>
{
};
}

TEST_P(LaunchLinkText, SplitsSchemeAndCommand)
{
    EXPECT_EQ(ClickToLaunchText::launchCommand(GetParam().url), GetParam().command);
    EXPECT_EQ(ClickToLaunchText::stripEditionScheme(GetParam().url), GetParam().stripped);
}

INSTANTIATE_TEST_SUITE_P(, LaunchLinkText,
                         testing::Values(LinkCase{"kestrunebe://table/42", "table", "table/42"},
                                         LinkCase{"KESTRUNEBE://connect?x", "connect?x", "connect?x"},
                                         LinkCase{"kestrunebe:////update/v", "update", "//update/v"},
                                         LinkCase{"kestrune://connect", "connect", ""},
                                         LinkCase{"kestrunebe://", "", ""},
                                         LinkCase{"kestrunebe:/table", "", ""},
                                         LinkCase{"http://kestrunebe://table", "", ""},
                                         LinkCase{"kestr", "", ""}));
