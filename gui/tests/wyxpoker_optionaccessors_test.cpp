#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
class SideGamesRecorder : public Observer
{
public:
    void onTableSideGamesOptionChanged() override { ++changes; }
    int changes = 0;
};

class OptionAccessorsTest : public AppModuleTest
{
protected:
    // user.ini with the two sections of a layered option, each only when its text is given.
    void startWith(const char* lowerSection, const char* lower, const char* upperSection, const char* upper)
    {
        std::string text;
        if (lower)
            text += std::string("[") + lowerSection + "]\nopt=" + lower + "\n";
        if (upper)
            text += std::string("[") + upperSection + "]\nopt=" + upper + "\n";
        module.reset();
        module = std::make_unique<AppModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
        start(text.c_str());
    }
    std::string stored(const char* section, const char* key)
    {
        return module->getUserIniString(section, key, "<none>").c_str();
    }
    static std::string bytes(const CommMsgBody& body)
    {
        return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
    }
};

// A layered number: the lower section's text, the upper section's text, the default, the answer.
struct LayeredRow
{
    const char* lower;
    const char* upper;
    uint64_t def;
    uint64_t answer;
};

const LayeredRow layeredRows[] = {
    {"5", "x10", 7, 16},
    {"5", nullptr, 7, 5},
    {nullptr, "0x1F", 7, 31},
    {nullptr, nullptr, 7, 7},
    {"", "", 7, 7},
    {"9", "", 7, 9},
    {"", "12", 7, 12},
    {"18446744073709551615", nullptr, 0, UINT64_MAX},
    {nullptr, "xFFFFFFFFFFFFFFFF", 0, UINT64_MAX},
    {"12abc", nullptr, 0, 12},
};
}

TEST_F(OptionAccessorsTest, SixtyFourBitOptionsAndTabFiltersTakeTheUpperSectionOverTheLower)
{
    for (const LayeredRow& row : layeredRows) {
        SCOPED_TRACE(std::string(row.lower ? row.lower : "-") + " / " + (row.upper ? row.upper : "-"));
        startWith("Options", row.lower, "VizuOption", row.upper);
        EXPECT_EQ(module->getVizuOption64("opt", row.def), row.answer);
        startWith("Filter", row.lower, "VizuTabFilter", row.upper);
        EXPECT_EQ(module->getTabFilter64("opt", row.def), row.answer);
        EXPECT_EQ(module->getTabFilter("opt", static_cast<int32_t>(row.def)), static_cast<int32_t>(row.answer));
    }
}

TEST_F(OptionAccessorsTest, SixtyFourBitSettersWriteDecimalAlwaysZeroAndReturnTheValueBefore)
{
    struct Row
    {
        const char* before;
        uint64_t value;
        uint64_t returned;
        const char* after;
    };
    const Row rows[] = {
        {"x0", 0, 0, "0"},          {nullptr, 0, 0, "0"},         {"x10", 16, 16, "x10"},
        {"x10", 17, 16, "17"},      {"5", 0, 5, "0"},             {nullptr, UINT64_MAX, 0, "18446744073709551615"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.before ? row.before : "-") + " <- " + std::to_string(row.value));
        startWith("Options", nullptr, "VizuOption", row.before);
        EXPECT_EQ(module->setVizuOption64("opt", row.value), row.returned);
        EXPECT_EQ(stored("VizuOption", "opt"), row.after);
        EXPECT_EQ(module->getVizuOption64("opt", 1), row.value);
        startWith("Filter", nullptr, "VizuTabFilter", row.before);
        EXPECT_EQ(module->setTabFilter64("opt", row.value), row.returned);
        EXPECT_EQ(stored("VizuTabFilter", "opt"), row.after);
    }
    // The file is replaced by rename on every write: a new inode tells that it was written.
    auto inode = [&] {
        struct stat info = {};
        stat(userIniPath().c_str(), &info);
        return info.st_ino;
    };
    startWith("Options", nullptr, "VizuOption", "0");
    ino_t before = inode();
    module->setVizuOption64("opt", 0);
    EXPECT_NE(inode(), before) << "0 is written even when 0 is stored";
    module->setVizuOption64("opt", 9);
    before = inode();
    module->setVizuOption64("opt", 9);
    EXPECT_EQ(inode(), before) << "an equal value other than 0 writes nothing";

    startWith("Filter", "3", "VizuTabFilter", nullptr);
    module->setTabFilter("opt", -2);
    EXPECT_EQ(stored("VizuTabFilter", "opt"), "-2");
    EXPECT_EQ(stored("Filter", "opt"), "3");
    EXPECT_EQ(module->getTabFilter("opt", 0), -2);
    EXPECT_NE(userIniFile().find("[VizuTabFilter]\nopt=-2\n"), std::string::npos) << userIniFile();
}

TEST_F(OptionAccessorsTest, OptionBlocksAreReadFromVizuOptionFirstAndWrittenThere)
{
    // "AQID" is the bytes 1 2 3, "BAU=" the bytes 4 5.
    struct Row
    {
        const char* options;
        const char* vizuOption;
        bool found;
        std::string bytes;
    };
    const Row rows[] = {
        {"AQID", "BAU=", true, "\x04\x05"},
        {"AQID", nullptr, true, "\x01\x02\x03"},
        {nullptr, "BAU=", true, "\x04\x05"},
        {nullptr, nullptr, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.options ? row.options : "-") + " / " + (row.vizuOption ? row.vizuOption : "-"));
        startWith("Options", row.options, "VizuOption", row.vizuOption);
        CommMsgBody body;
        EXPECT_EQ(module->getVizuOptionBlock("opt", body), row.found);
        EXPECT_EQ(bytes(body), row.bytes);
    }
    startWith("Options", "AQID", "VizuOption", nullptr);
    PBlock block;
    memcpy(block.alloc(2), "\x07\x08", 2);
    module->setVizuOptionBlock("opt", block);
    EXPECT_EQ(stored("VizuOption", "opt"), "Bwg=");
    CommMsgBody body;
    ASSERT_TRUE(module->getVizuOptionBlock("opt", body));
    EXPECT_EQ(bytes(body), "\x07\x08");
    module->setVizuOptionBlock("opt", PBlock());
    EXPECT_EQ(stored("VizuOption", "opt"), "<none>");
    EXPECT_EQ(stored("Options", "opt"), "AQID");
}

TEST_F(OptionAccessorsTest, SavedLobbySizeIsTheStoredFrameCappedAt800By570)
{
    struct Row
    {
        const char* state;
        int32_t width;
        int32_t height;
    };
    const Row rows[] = {
        {"320064005E01F401", 400, 300},
        {"320064005E01F401ACACACAC", 400, 300},
        {"0000000000040009", 800, 570}, // 2304 x 1024
        {"000000003A022003", 800, 570}, // 800 x 570 exactly
        {"000000003B022103", 800, 570},
        {"0000000039021F03", 799, 569},
        {"320064000000F401", 400, 0},    // bottom above top
        {"32006400F4010000", 0, 450},    // right left of left
        {"320064005E01F4", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state ? row.state : "(none)");
        startWith("Vizu", nullptr, "Vizu", nullptr);
        if (row.state)
            module->setUserIniString("Vizu", "lobby-state", row.state);
        EXPECT_EQ(module->getSavedLobbySize("lobby-state"), std::make_pair(row.width, row.height));
    }
}

TEST_F(OptionAccessorsTest, SideGamesOptionIsWrittenAndAnnouncedOnlyWhenItChanges)
{
    start();
    module->loadUserOptions();
    SideGamesRecorder recorder;
    module->setDisableTableSideGames(false);
    EXPECT_EQ(recorder.changes, 0);
    EXPECT_EQ(stored("VizuOption", "DisableTableSideGames"), "<none>");
    module->setDisableTableSideGames(true);
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_EQ(module->getUserOption("DisableTableSideGames"), 1);
    EXPECT_EQ(stored("VizuOption", "DisableTableSideGames"), "1");
    module->setDisableTableSideGames(true);
    EXPECT_EQ(recorder.changes, 1);
    module->setDisableTableSideGames(false);
    EXPECT_EQ(recorder.changes, 2);
    EXPECT_EQ(module->getUserOption("DisableTableSideGames"), 0);
    EXPECT_EQ(stored("VizuOption", "DisableTableSideGames"), "0");
}
