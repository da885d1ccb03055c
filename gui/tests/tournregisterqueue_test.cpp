#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "gui/tournframe.h"
#include "gui/tournregisterqueue.h"
#include "gui/tests/appmoduletestutil.h"
#include "plib/commsrvtime.h"
#include "plib/perror.h"

namespace
{
using Queue = AppModule::TournRegisterQueue;
using Elem = Queue::TournRegisterQueueElem;

constexpr uint32_t sitAndGo = Elem::flagSitAndGo;
constexpr uint32_t noWarning = Elem::flagNoWarning;

// A module that keeps the window messages meant for every tournament window.
class WindowMessageModule : public AppModule
{
public:
    void notifyAllTournFrames(int32_t code, int32_t value) override
    {
        messages.emplace_back(code, value);
        AppModule::notifyAllTournFrames(code, value);
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
};

TournServerAddress addressOf(const char* server, const char* object)
{
    TournServerAddress address;
    address.server = server;
    address.serverObject = object;
    address.third = "third";
    address.value64 = 64;
    return address;
}

Elem liteEntry(uint32_t id, uint32_t flags = 0, uint64_t startTime = 0, bool shown = false, uint64_t flags2 = 0)
{
    return Elem(id, flags, shown, -1, startTime, nullptr, TournRecordInfo(), flags2);
}

Elem fullEntry(uint32_t id, const char* name, uint32_t flags = 0, bool playMoney = false,
               const TournServerAddress* address = nullptr)
{
    TournGameDescr::Fields fields;
    fields.game = 2;
    fields.limit = 3;
    fields.playMoney = playMoney;
    fields.buyIn = 1000;
    fields.fee = 100;
    fields.currencyCode = "USD";
    return Elem(id, flags, false, 7, address, 0, TournRecordInfo{5, PString("a"), PString("b"), true}, 0, fields, name);
}

class TournRegisterQueueTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<WindowMessageModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
        start();
    }

    Queue& queue() { return module->getTournRegisterQueue(); }
    const std::vector<std::pair<int32_t, int32_t>>& windowMessages()
    {
        return static_cast<WindowMessageModule&>(*module).messages;
    }
    std::vector<uint32_t> ids()
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < queue().size(); ++i)
            out.push_back(queue().at(i).tournamentId);
        return out;
    }

    // The lobby's clock at 2017-03-02 12:00:00.
    uint64_t setLobbyNow()
    {
        CommSrvTime time;
        time._year = 2017;
        time._month = 3;
        time._day = 2;
        time._hour = 12;
        module->setLobbyTime(time, 0);
        return module->getLobbyTimeSeconds();
    }
};
}

TEST_F(TournRegisterQueueTest, LobbyTimeIsAllOnesUntilTheFirstUpdateThenItsSeconds)
{
    EXPECT_EQ(module->getLobbyTimeSeconds(), AppModule::noLobbyTime);
    EXPECT_EQ(setLobbyNow(), 1488456000u);
}

TEST_F(TournRegisterQueueTest, FullEntryForAKnownIdReplacesItAndMovesItToTheEnd)
{
    queue().add(fullEntry(1, "First"));
    queue().add(fullEntry(2, "Second"));
    queue().add(fullEntry(1, "Again", sitAndGo));
    EXPECT_EQ(ids(), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(queue().at(1).name, PString("Again"));
    const std::string text = log.text();
    const size_t update = text.find("RT update 1 10 0\n");
    ASSERT_NE(update, std::string::npos);
    EXPECT_NE(text.find("RT add 1 10 0\n", update), std::string::npos);
    EXPECT_EQ(windowMessages(), (std::vector<std::pair<int32_t, int32_t>>{{9, 1}, {9, 2}, {9, 1}}));
}

TEST_F(TournRegisterQueueTest, LiteEntryForAKnownIdChangesNothing)
{
    queue().add(fullEntry(1, "Sunday Million"));
    queue().add(liteEntry(1, sitAndGo));
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_FALSE(queue().at(0).lite);
    EXPECT_EQ(queue().at(0).name, PString("Sunday Million"));
    EXPECT_EQ(log.count("RT add 1 "), 1u);
    EXPECT_EQ(log.count("RT update"), 0u);
    // The tournament windows hear of it all the same.
    EXPECT_EQ(windowMessages().size(), 2u);
}

TEST_F(TournRegisterQueueTest, LiteEntryOfANewIdIsAddedWithTheMinimalDescription)
{
    queue().add(liteEntry(4, sitAndGo, 0, false, Elem::flag2Group));
    ASSERT_EQ(queue().size(), 1u);
    const Elem& entry = queue().at(0);
    EXPECT_TRUE(entry.lite);
    EXPECT_TRUE(entry.isSitAndGo);
    EXPECT_TRUE(entry.exitWarningFlag);
    EXPECT_FALSE(entry.playMoney);
    EXPECT_EQ(entry.game, 0u);
    EXPECT_EQ(entry.speed, 1);
    EXPECT_TRUE(queue().groupFlagAt(0));
    EXPECT_TRUE(log.has("RT add 4 10 0"));
}

TEST_F(TournRegisterQueueTest, RemovingAnUnknownIdOnlyReachesTheWindows)
{
    queue().add(fullEntry(5, "Kept"));
    queue().remove(99, 1);
    EXPECT_EQ(windowMessages().back(), (std::pair<int32_t, int32_t>{10, 99}));
    EXPECT_EQ(log.count("RT remove"), 0u);
    EXPECT_EQ(log.count("registration-ended notice"), 0u);
    EXPECT_EQ(queue().size(), 1u);

    queue().remove(5, 0);
    EXPECT_EQ(windowMessages().back(), (std::pair<int32_t, int32_t>{9, 5}));
    EXPECT_TRUE(log.has("RT remove 5"));
    EXPECT_TRUE(log.has("the lobby's registration-ended notice not available"));
    EXPECT_FALSE(queue().contains(5));
}

TEST_F(TournRegisterQueueTest, LobbyStepsNotThereYetAreLoggedOnce)
{
    for (uint32_t id = 1; id <= 3; ++id)
        queue().add(fullEntry(id, "T"));
    queue().remove(1, 0);
    queue().remove(2, 0);
    EXPECT_EQ(log.count("the lobby's registered-tournaments refresh not available"), 1u);
    EXPECT_EQ(log.count("the lobby's registered-tournament notice not available"), 1u);
    EXPECT_EQ(log.count("the lobby's registration-ended notice not available"), 1u);
}

TEST_F(TournRegisterQueueTest, MarkShownSetsTheFlagOfAKnownIdOnly)
{
    queue().add(liteEntry(7));
    queue().markShown(8);
    EXPECT_EQ(log.count("RT shown"), 0u);
    queue().markShown(7);
    EXPECT_TRUE(queue().at(0).shown);
    EXPECT_TRUE(log.has("RT shown 7"));
    // An update takes the new entry's shown value.
    queue().add(fullEntry(7, "Update"));
    EXPECT_FALSE(queue().at(0).shown);
}

TEST_F(TournRegisterQueueTest, FindServerCopiesTheAddressOfAnEntryThatHasOne)
{
    const TournServerAddress address = addressOf("tourn.server", "tourn.7");
    queue().add(fullEntry(7, "With", sitAndGo, false, &address));
    queue().add(fullEntry(8, "Without"));
    PString server, object;
    uint32_t flags = 0;
    uint64_t flags2 = 1;
    EXPECT_FALSE(queue().findServer(8, server, object, flags, flags2));
    EXPECT_FALSE(queue().findServer(9, server, object, flags, flags2));
    ASSERT_TRUE(queue().findServer(7, server, object, flags, flags2));
    EXPECT_EQ(server, PString("tourn.server"));
    EXPECT_EQ(object, PString("tourn.7"));
    EXPECT_EQ(flags, sitAndGo);
    EXPECT_EQ(flags2, 0u);
}

TEST_F(TournRegisterQueueTest, CountOthersCountsTheOtherIdsOfMoneyKindZero)
{
    queue().add(fullEntry(1, "Real"));
    queue().add(fullEntry(2, "Real too"));
    queue().add(fullEntry(3, "Play", 0, true));
    EXPECT_EQ(queue().countOthers(1), 1u);
    EXPECT_EQ(queue().countOthers(3), 2u);
    EXPECT_EQ(queue().countOthers(9), 2u);
    queue().clear();
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_FALSE(queue().contains(1));
}

TEST_F(TournRegisterQueueTest, IndexPastTheEndIsAnAssertion)
{
    uint32_t id = 0;
    EXPECT_THROW(queue().isCloseSafe(0, id), PAssert);
    EXPECT_THROW(queue().groupFlagAt(0), PAssert);
}

namespace
{
struct CloseCase
{
    const char* name;
    uint32_t flags;
    int64_t startsIn; // seconds from the lobby's time; INT64_MIN: start unknown (0)
    bool shown;
    bool safe;
};

class IsCloseSafe : public TournRegisterQueueTest, public testing::WithParamInterface<CloseCase>
{
};

constexpr int64_t unknownStart = INT64_MIN;
}

TEST_P(IsCloseSafe, AnswersWhetherLeavingNeedsAWarning)
{
    const CloseCase& c = GetParam();
    const uint64_t now = setLobbyNow();
    const uint64_t start = c.startsIn == unknownStart ? 0 : static_cast<uint64_t>(static_cast<int64_t>(now) + c.startsIn);
    queue().add(liteEntry(11, 0));
    queue().add(liteEntry(42, c.flags, start, c.shown));
    uint32_t id = 0;
    EXPECT_EQ(queue().isCloseSafe(1, id), c.safe);
    EXPECT_EQ(id, 42u);
}

INSTANTIATE_TEST_SUITE_P(, IsCloseSafe,
                         testing::Values(CloseCase{"StartsIn1859Unshown", 0, 1859, false, false},
                                         CloseCase{"StartsIn1860Unshown", 0, 1860, false, true},
                                         CloseCase{"SitAndGoStartsIn1860Unshown", sitAndGo, 1860, false, false},
                                         CloseCase{"SitAndGoStartsIn1860Shown", sitAndGo, 1860, true, true},
                                         CloseCase{"StartedAndShown", 0, -100, true, true},
                                         CloseCase{"StartedUnshown", 0, -100, false, false},
                                         CloseCase{"StartsNowUnshown", 0, 0, false, false},
                                         CloseCase{"NoWarningFlag", noWarning, 10, false, true},
                                         CloseCase{"UnknownStart", 0, unknownStart, false, true},
                                         CloseCase{"UnknownStartSitAndGoUnshown", sitAndGo, unknownStart, false, false},
                                         CloseCase{"UnknownStartSitAndGoShown", sitAndGo, unknownStart, true, true}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST(TournRegisterQueueElem, FieldFormTakesItsFlagsFromTheFlagWords)
{
    TournGameDescr::Fields fields;
    fields.game = 4;
    fields.speed = 0;
    fields.players = 9;
    const uint64_t flags2 = Elem::flag2Group | Elem::flag2Zuda | Elem::flag2WinTheButton;
    const Elem entry(3, sitAndGo | Elem::flagRebuys, true, 2, nullptr, 99, TournRecordInfo(), flags2, fields, "Turbo");
    EXPECT_FALSE(entry.lite);
    EXPECT_TRUE(entry.isSitAndGo);
    EXPECT_TRUE(entry.rebuys);
    EXPECT_TRUE(entry.exitWarningFlag);
    EXPECT_TRUE(entry.zudaDodIdozi);
    EXPECT_TRUE(entry.winTheButton);
    EXPECT_TRUE(entry.isSecondList());
    EXPECT_EQ(entry.speed, 1);
    EXPECT_EQ(entry.players, 9u);
    EXPECT_EQ(entry.game, 4u);
    EXPECT_EQ(entry.name, PString("Turbo"));
    EXPECT_EQ(entry.startTime, 99u);

    const Elem plain(3, 0, true, 2, nullptr, 99, TournRecordInfo(), 0, fields, nullptr);
    EXPECT_FALSE(plain.isSitAndGo || plain.rebuys || plain.exitWarningFlag || plain.isSecondList());
}

TEST(TournRegisterQueueElem, ServerAddressIsCopiedNeverShared)
{
    TournServerAddress address = addressOf("one", "obj");
    const Elem entry(1, 0, false, -1, 0, &address, TournRecordInfo(), 0);
    address.server = "changed";
    ASSERT_NE(entry.getServerAddress(), nullptr);
    EXPECT_NE(entry.getServerAddress(), &address);
    EXPECT_EQ(entry.getServerAddress()->server, PString("one"));
    const Elem copy(entry);
    EXPECT_NE(copy.getServerAddress(), entry.getServerAddress());
    EXPECT_EQ(copy.getServerAddress()->third, PString("third"));
    EXPECT_EQ(copy.getServerAddress()->value64, 64u);
}

TEST(TournRegisterQueueElem, ClonesKeepTheFormAndChooseFlags2)
{
    const TournServerAddress address = addressOf("one", "obj");
    const TournServerAddress other = addressOf("two", "obj2");
    TournGameDescr::Fields fields;
    fields.buyIn = 500;
    const Elem full(5, noWarning, true, 3, &address, 77, TournRecordInfo{1, PString("x"), PString("y"), true},
                    Elem::flag2Zuda, fields, "Full");
    const Elem lite(6, sitAndGo, true, 4, 88, &address, TournRecordInfo(), Elem::flag2Group);

    const std::unique_ptr<Elem> plain = full.clone();
    EXPECT_FALSE(plain->lite);
    EXPECT_EQ(plain->tournamentId, 5u);
    EXPECT_EQ(plain->tournFlags, noWarning);
    EXPECT_TRUE(plain->shown);
    EXPECT_EQ(plain->tournValue, 3);
    EXPECT_EQ(plain->startTime, 77u);
    EXPECT_EQ(plain->recordInfo.text2, PString("y"));
    EXPECT_EQ(plain->tournFlags2, 0u);
    EXPECT_EQ(plain->name, PString("Full"));
    EXPECT_EQ(plain->buyIn, 500);
    ASSERT_NE(plain->getServerAddress(), nullptr);
    EXPECT_NE(plain->getServerAddress(), full.getServerAddress());

    const std::unique_ptr<Elem> moved = full.clone(50, false, &other);
    EXPECT_FALSE(moved->lite);
    EXPECT_EQ(moved->tournamentId, 50u);
    EXPECT_FALSE(moved->shown);
    EXPECT_EQ(moved->tournFlags2, Elem::flag2Zuda);
    EXPECT_EQ(moved->getServerAddress()->server, PString("two"));
    EXPECT_EQ(moved->name, PString("Full"));

    const std::unique_ptr<Elem> litePlain = lite.clone();
    EXPECT_TRUE(litePlain->lite);
    EXPECT_TRUE(litePlain->isSitAndGo);
    EXPECT_EQ(litePlain->tournFlags2, 0u);
    EXPECT_EQ(litePlain->startTime, 88u);
    const std::unique_ptr<Elem> liteMoved = lite.clone(60, false, nullptr);
    EXPECT_TRUE(liteMoved->lite);
    EXPECT_EQ(liteMoved->tournFlags2, Elem::flag2Group);
    EXPECT_TRUE(liteMoved->exitWarningFlag);
    EXPECT_EQ(liteMoved->getServerAddress(), nullptr);
}

TEST(TournRegisterQueueElem, SetFromTournDataReplacesOnlyTheDescription)
{
    Elem entry = liteEntry(8, sitAndGo, 5, true);
    TournGameDescr::Fields fields;
    fields.game = 6;
    fields.playMoney = true;
    fields.fifty50 = true;
    TournGameDescr data(fields);
    data.namedFlag1 = true;
    entry.setFromTournData(data);
    EXPECT_EQ(entry.game, 6u);
    EXPECT_TRUE(entry.playMoney);
    EXPECT_TRUE(entry.fifty50);
    EXPECT_TRUE(entry.namedFlag1);
    EXPECT_FALSE(entry.isSitAndGo);
    EXPECT_EQ(entry.tournamentId, 8u);
    EXPECT_EQ(entry.tournFlags, sitAndGo);
    EXPECT_TRUE(entry.shown);
    EXPECT_EQ(entry.startTime, 5u);
}
