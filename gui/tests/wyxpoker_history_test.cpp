#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/tests/i18ntextsinstaller.h"
#include "gui/instanthandhistorywindow.h"
#include "gui/localhistoryitem.h"
#include "gui/table.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/currentlocale.h"
#include "platform/core/mainrunloop.h"
#include "platform/core/tests/manualclock.h"
#include "plib/commsrvtime.h"
#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
struct CleanerStart
{
    std::string folder;
    int32_t days;
    std::string prefix;
    uint32_t referenceTime;
    bool operator==(const CleanerStart&) const = default;
};

// Notes each cleaner the store starts instead of running one.
class CleanerRecordingModule : public AppModule
{
public:
    void startHistoryFolderCleaner(const PString& folder, int32_t days, const char* prefix) override
    {
        cleaners.push_back({folder.c_str(), days, prefix, getLobbyTimeSeconds()});
    }
    std::vector<CleanerStart> cleaners;
};

class RecordingWindow : public InstantHandHistoryWindow
{
public:
    void historyItemAdded(const PString& title, uint64_t handId) override
    {
        events.push_back("added " + std::to_string(handId) + " " + title.c_str());
    }
    void historyItemRemoved(uint64_t handId) override { events.push_back("removed " + std::to_string(handId)); }
    std::vector<std::string> events;
};

// 2 March 2017 as a hand date.
constexpr uint32_t march2nd2017 = 2017u | 3u << 16 | 2u << 24;

AppModule::LocalHistoryItem hand(uint64_t handId, const char* text = "", const char* fileTitle = "Table.txt")
{
    AppModule::LocalHistoryItem item;
    item.handId = handId;
    item.tableId = 77;
    item.title = ("Hand #" + std::to_string(handId)).c_str();
    item.fileTitle = fileTitle;
    item.text = text;
    item.text2 = text;
    item.date = march2nd2017;
    return item;
}

std::vector<PString> linesOf(std::initializer_list<const char*> texts)
{
    std::vector<PString> lines;
    for (const char* text : texts)
        lines.emplace_back(text);
    return lines;
}

std::vector<std::string> strings(const std::vector<PString>& lines)
{
    std::vector<std::string> out;
    for (const PString& line : lines)
        out.emplace_back(line.c_str());
    return out;
}

// A started module with both clocks (ticks and timers) in the test's hand, the store's cleaners
// recorded and the instant window registered.
class HandHistoryTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        platform::setMainClock(&timers);
        AppModuleTest::SetUp();
        module.reset();
        auto recording = std::make_unique<CleanerRecordingModule>();
        recorder = recording.get();
        module = std::move(recording);
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
    }
    void TearDown() override
    {
        AppModuleTest::TearDown();
        platform::setMainClock(nullptr);
    }

    // user.ini with the save switch on and the test's hand-history folder.
    void startSaving(const std::string& more = "")
    {
        historyFolder = folder.path("hands") + "/";
        start(("[VizuOption]\nSaveMyHands=1\nSaveMyHandsPath=" + historyFolder + "\n" + more).c_str());
        module->loadUserOptions();
        module->setInstantHandHistoryWindow(&window);
        setUser("jo");
    }
    void setUser(const char* name)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = name;
        credentials.password = "secret";
        module->setAuth(credentials);
    }
    void advanceMs(uint64_t ms)
    {
        ticks.advanceMs(ms);
        timers.advanceMs(static_cast<int64_t>(ms));
        htmltest::pumpMainLoop();
    }
    void add(const AppModule::LocalHistoryItem& item, bool delay)
    {
        std::vector<PString> lines;
        module->addHistoryItem(item, lines, delay);
    }
    std::string dayFile(const std::string& user = "jo", const std::string& title = "Table.txt")
    {
        return historyFolder + (user.empty() ? "" : user + "/") + "HH20170302 " + title;
    }

    PFakeClock ticks;
    platform::ManualClock timers;
    CleanerRecordingModule* recorder = nullptr;
    RecordingWindow window;
    std::string historyFolder;
};
}

TEST_F(HandHistoryTest, HeldHandIsStoredByItsSecondDeliveryWithTheSecondLines)
{
    startSaving();
    std::vector<PString> first = linesOf({"a1", "a2"});
    module->addHistoryItem(hand(5), first, true);
    EXPECT_EQ(module->countPendingHistoryItems(), 1u);
    EXPECT_EQ(module->findStoredHand(5), nullptr);
    EXPECT_EQ(strings(first), (std::vector<std::string>{"a1", "a2"})) << "a held hand copies the lines";

    AppModule::LocalHistoryItem second = hand(5);
    second.title = "Hand #5 final";
    second.tableName = "Aldebaran";
    std::vector<PString> later = linesOf({"b1"});
    module->addHistoryItem(second, later, true);
    const AppModule::LocalHistoryItemEx* stored = module->findStoredHand(5);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(module->countPendingHistoryItems(), 0u);
    EXPECT_EQ(strings(stored->lines), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(strings(later), (std::vector<std::string>{"a1", "a2"})) << "the caller gets the old lines back";
    EXPECT_STREQ(stored->title.c_str(), "Hand #5 final");
    EXPECT_STREQ(stored->tableName.c_str(), "Aldebaran");

    AppModule::LocalHistoryItem third = hand(5);
    third.title = "late copy";
    third.tableName = "Other";
    std::vector<PString> late = linesOf({"c1"});
    module->addHistoryItem(third, late, false);
    EXPECT_EQ(module->findStoredHand(5), stored) << "the stored set refuses a second copy";
    EXPECT_STREQ(stored->title.c_str(), "Hand #5 final");
    EXPECT_EQ(module->countPendingHistoryItems(), 0u);
    EXPECT_EQ(window.events, (std::vector<std::string>{"added 5 Hand #5 final"}));
}

TEST_F(HandHistoryTest, NameFieldsOfAPendingHandAreSetOnlyWhileEmpty)
{
    startSaving();
    AppModule::LocalHistoryItem first = hand(6);
    first.tournName = "Sunday";
    add(first, true);
    AppModule::LocalHistoryItem second = hand(6);
    second.tableName = "Rigel";
    second.tournName = "Monday";
    add(second, true);
    const AppModule::LocalHistoryItemEx* stored = module->findStoredHand(6);
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->tournName.c_str(), "Sunday");
    EXPECT_STREQ(stored->tableName.c_str(), "Rigel");
}

TEST_F(HandHistoryTest, HeldHandsWaitUntilOlderThan8999MsAndTheOneShotTimerStoresTheRest)
{
    startSaving();
    add(hand(1), true);
    advanceMs(8990);
    add(hand(2), true); // hand 1 is 8990 ms old: it stays
    EXPECT_EQ(module->countPendingHistoryItems(), 2u);
    advanceMs(10);
    add(hand(3), true); // hand 1 is 9000 ms old now
    EXPECT_NE(module->findStoredHand(1), nullptr);
    EXPECT_EQ(module->countPendingHistoryItems(), 2u);
    advanceMs(9990); // the timer was started again with hand 3
    EXPECT_EQ(module->countPendingHistoryItems(), 2u);
    advanceMs(10);
    EXPECT_EQ(module->countPendingHistoryItems(), 0u);
    EXPECT_NE(module->findStoredHand(2), nullptr);
    EXPECT_NE(module->findStoredHand(3), nullptr);
    add(hand(4), true);
    advanceMs(30000);
    EXPECT_NE(module->findStoredHand(4), nullptr) << "a new held hand starts a new timer";
}

TEST_F(HandHistoryTest, StoringAHandThatIsNotPendingIsAnAssertion)
{
    startSaving();
    EXPECT_THROW(module->storeHistoryItem(0), PAssert);
}

TEST_F(HandHistoryTest, The1001stHandEvictsTheSmallestIdAndASmallerNewHandIsDroppedAtOnce)
{
    startSaving();
    for (uint64_t id = 1001; id <= 2000; ++id)
        add(hand(id), false); // no second text: nothing written
    EXPECT_EQ(module->countStoredHands(), 1000u);
    window.events.clear();
    add(hand(2001), false);
    EXPECT_EQ(module->countStoredHands(), 1000u);
    EXPECT_EQ(module->findStoredHand(1001), nullptr);
    EXPECT_NE(module->findStoredHand(1002), nullptr);
    EXPECT_EQ(window.events, (std::vector<std::string>{"removed 1001", "added 2001 Hand #2001"}));

    window.events.clear();
    add(hand(5, "written?"), false);
    EXPECT_EQ(module->findStoredHand(5), nullptr);
    EXPECT_EQ(module->countStoredHands(), 1000u);
    EXPECT_EQ(window.events, (std::vector<std::string>{"removed 5"}));
    EXPECT_FALSE(std::filesystem::exists(dayFile())) << "a dropped hand is not written";
    EXPECT_TRUE(recorder->cleaners.empty());
}

TEST_F(HandHistoryTest, MyCardsOfAStoredHandAreDropped)
{
    startSaving();
    const AppModule::MyCard cards[9] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, false},
                                        {6, false}, {7, true},  {8, false}, {9, false}};
    module->storeMyCards(0, cards, 40);
    EXPECT_EQ(module->findMyCards(40), nullptr) << "no cards, no record";
    module->storeMyCards(9, cards, 40);
    AppModule::MyCardsRecord* record = module->findMyCards(40);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 7) << "at most 7 cards a hand";
    EXPECT_EQ(record->cards[6].card, 7u);
    EXPECT_TRUE(record->cards[6].isPublic);

    std::vector<PBlock> data(2);
    module->swapMyCardsData(data, 40);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(module->findMyCards(40)->data.size(), 2u);
    module->storeMyCards(2, cards, 40);
    EXPECT_EQ(module->findMyCards(40)->count, 2);
    EXPECT_TRUE(module->findMyCards(40)->data.empty()) << "a new record replaces the hand's";
    module->storeMyCards(1, cards, 41);

    add(hand(40), false);
    EXPECT_EQ(module->findMyCards(40), nullptr);
    EXPECT_NE(module->findMyCards(41), nullptr);
    module->dropMyCards(41);
    EXPECT_EQ(module->findMyCards(41), nullptr);
    std::vector<PBlock> none;
    module->swapMyCardsData(none, 41); // no record: nothing
}

TEST_F(HandHistoryTest, DailyFileBeginsWithOneByteOrderMarkAndEachHandEndsWithThreeLineFeeds)
{
    startSaving();
    Table* replay = nullptr;
    {
        const uint32_t values[4] = {0, 0, 0, 0};
        TableAddress address;
        address.server = "replay.server";
        address.serverObject = "table.replay";
        replay = module->createReplayTable(address, 9, values, true);
        ASSERT_NE(replay, nullptr);
    }
    add(hand(1, "Hand one\nline"), false);
    add(hand(2, "Hand two"), false);
    htmltest::pumpMainLoop();
    EXPECT_EQ(htmltest::readFile(dayFile()), "\xEF\xBB\xBFHand one\nline\n\n\nHand two\n\n\n");
    EXPECT_EQ(replay->handStoredNotices(), 2u);

    AppModule::LocalHistoryItem silent = hand(4, "unsaved");
    silent.text2 = "";
    add(silent, false);
    EXPECT_NE(module->findStoredHand(4), nullptr);
    EXPECT_EQ(htmltest::readFile(dayFile()).find("unsaved"), std::string::npos) << "no second text, no file";
}

TEST_F(HandHistoryTest, SaveSwitchOffWritesNoFile)
{
    historyFolder = folder.path("hands") + "/";
    start(("[VizuOption]\nSaveMyHandsPath=" + historyFolder + "\n").c_str());
    module->loadUserOptions();
    setUser("jo");
    add(hand(1, "text"), false);
    EXPECT_NE(module->findStoredHand(1), nullptr);
    EXPECT_FALSE(std::filesystem::exists(historyFolder));
    EXPECT_TRUE(recorder->cleaners.empty());
}

TEST_F(HandHistoryTest, FileTitleStaysOneFileNameInTheTargetFolder)
{
    startSaving();
    add(hand(1, "escaped", "../..\\x/Table.txt"), false);
    EXPECT_EQ(htmltest::readFile(dayFile("jo", ".._.._x_Table.txt")), "\xEF\xBB\xBF" "escaped\n\n\n");
}

TEST_F(HandHistoryTest, RupeeSignOfAStoredHandIsWrittenAsTheCurrentLocalesRupeeText)
{
    I18nTextsInstaller texts{{{0, "TXTCLI_CurrSign_INR", 0, "Rs."}, {3, "TXTCLI_CurrSign_INR", 0, "INR"}}};
    CurrentLocale locale(3);
    startSaving();
    add(hand(1, "\x10Won \xe2\x82\xb9" "5 \xc3\xa9"), false);
    EXPECT_EQ(htmltest::readFile(dayFile()), "\xEF\xBB\xBFWon INR5 \xc3\xa9\n\n\n");
}

struct UserFolderCase
{
    const char* name;
    const char* user;
    const char* folder; // below the hand-history folder; empty: the folder itself
};

class UserFolderTest : public HandHistoryTest, public testing::WithParamInterface<UserFolderCase>
{
};

TEST_P(UserFolderTest, UserNameLosesTheCharactersNoFolderNameMayHold)
{
    startSaving();
    setUser(GetParam().user);
    add(hand(1, "text"), false);
    EXPECT_EQ(htmltest::readFile(dayFile(GetParam().folder)), "\xEF\xBB\xBFtext\n\n\n");
    ASSERT_EQ(recorder->cleaners.size(), 1u);
    EXPECT_EQ(recorder->cleaners[0].folder,
              historyFolder + (*GetParam().folder ? std::string(GetParam().folder) + "/" : ""));
}

INSTANTIATE_TEST_SUITE_P(Names, UserFolderTest,
                         testing::Values(UserFolderCase{"Plain", "jo", "jo"},
                                         UserFolderCase{"Filtered", "j<o>:\"d/o\\e|;,.*? x", "jodoex"},
                                         UserFolderCase{"OnlyFiltered", "<>:\"/\\|;,.*? ", ""}),
                         [](const testing::TestParamInfo<UserFolderCase>& info) { return info.param.name; });

struct KeepHandsCase
{
    const char* name;
    const char* option;
    int32_t days;
};

class KeepHandsTest : public HandHistoryTest, public testing::WithParamInterface<KeepHandsCase>
{
};

TEST_P(KeepHandsTest, CleanerRunsAtTheFirstStoreAndAfterEvery1000MoreWithTheDaysToKeep)
{
    startSaving(GetParam().option);
    CommSrvTime noon;
    noon._year = 2017;
    noon._month = 3;
    noon._day = 2;
    noon._hour = 12;
    module->setLobbyTime(noon, 0);
    for (uint64_t id = 1; id <= 1001; ++id)
        add(hand(id, "t"), false);
    const CleanerStart expected{historyFolder + "jo/", GetParam().days, "HH", 1488456000};
    ASSERT_EQ(recorder->cleaners.size(), 2u);
    EXPECT_EQ(recorder->cleaners[0], expected);
    EXPECT_EQ(recorder->cleaners[1], expected);
    add(hand(1002, "t"), false);
    EXPECT_EQ(recorder->cleaners.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Days, KeepHandsTest,
                         testing::Values(KeepHandsCase{"Default", "", 30}, KeepHandsCase{"Zero", "KeepHands=0\n", 30},
                                         KeepHandsCase{"Negative", "KeepHands=-4\n", 30},
                                         KeepHandsCase{"Chosen", "KeepHands=12\n", 12}),
                         [](const testing::TestParamInfo<KeepHandsCase>& info) { return info.param.name; });

TEST_F(HandHistoryTest, FileThatCannotBeOpenedIsLoggedAndTheHandStaysStored)
{
    startSaving();
    std::filesystem::create_directories(dayFile()); // a folder where the file should be
    add(hand(1, "text"), false);
    EXPECT_NE(module->findStoredHand(1), nullptr);
    EXPECT_TRUE(log.has("Open file error: '" + dayFile() + "'")) << log.text();
}

TEST_F(HandHistoryTest, MissingInstantWindowIsLoggedOnce)
{
    startSaving();
    module->setInstantHandHistoryWindow(nullptr);
    add(hand(1), false);
    add(hand(2), false);
    EXPECT_EQ(log.count("the instant hand-history window not available"), 1u);
}

TEST_F(HandHistoryTest, HistoryLocalesReadValidIdsOnlyAndWriteOnlyChanges)
{
    start("[VizuOption]\nHHLocale=999\n");
    std::vector<uint32_t> enabled;
    for (uint32_t locale = 0; locale < 34; ++locale)
        if (i18nIsLocaleEnabled(locale))
            enabled.push_back(locale);
    ASSERT_GE(enabled.size(), 2u);
    const uint32_t current = enabled[0];
    const uint32_t other = enabled[1];
    CurrentLocale scope(current);
    EXPECT_EQ(module->getHandHistoryLocale(), current) << "an invalid id reads as the current locale";
    EXPECT_EQ(module->getTournSummaryLocale(), current) << "a missing one too";
    module->setTournSummaryLocale(other);
    EXPECT_EQ(module->getTournSummaryLocale(), other);
    EXPECT_NE(userIniFile().find("TSLocale=" + std::to_string(other)), std::string::npos);
    module->setHandHistoryLocale(current);
    EXPECT_NE(userIniFile().find("HHLocale=999"), std::string::npos) << "equal to the value read: nothing written";
    module->setHandHistoryLocale(999);
    EXPECT_EQ(userIniFile().find("HHLocale"), std::string::npos) << "an invalid id removes the key";
    module->setTournSummaryLocale(other);
    EXPECT_NE(userIniFile().find("TSLocale=" + std::to_string(other)), std::string::npos);
}
