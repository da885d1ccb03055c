#ifndef gui_tests_targetingtestobjects_h_included
#define gui_tests_targetingtestobjects_h_included

// Inputs and a game object of the tests' own for the targeting rules (also used by the rules'
// benchmark and fuzz target). Every value is a public field; draws count up from 0.

#include <map>
#include <string>

#include "gui/appfeaturevisibility.h"

class TestTargetingInputs : public TargetingInputs
{
public:
    TestTargetingInputs()
    {
        user.userId = "player1";
        user.webId = "1000";
        user.userIntId = "555";
        user.country = "at";
        user.language = "en";
        setClock(12, 0);
    }
    // Server time today at the hour and minute.
    void setClock(int32_t hour, int32_t minute)
    {
        clock.hour = hour;
        clock.minute = minute;
        clock.today = CommSrvDate{2026, 12, 17};
        clock.seconds = targetingDayNumber(clock.today) * 86400 + hour * 3600 + minute * 60;
    }
    void readUser(TargetingUserData& out) override { out = user; }
    void readClock(TargetingClock& out) override { out = clock; }
    int64_t lastShownTime(const char* listName) override
    {
        auto found = lastShown.find(listName);
        return found == lastShown.end() ? 0 : found->second;
    }
    const char* installBucket() override
    {
        ++bucketReads;
        return bucket.c_str();
    }
    int32_t draw() override { return draws++; }
    bool socialCasinoSwitch() override
    {
        ++switchReads;
        return socialCasinoOn;
    }
    bool sportsSwitch() override
    {
        ++switchReads;
        return sportsOn;
    }

    TargetingUserData user;
    TargetingClock clock;
    std::map<std::string, int64_t, std::less<>> lastShown;
    std::string bucket = "4711";
    int bucketReads = 0;
    int32_t draws = 0;
    bool socialCasinoOn = false;
    bool sportsOn = false;
    int switchReads = 0;
};

class TestPokerFeature : public PokerFeatureInter
{
public:
    uint32_t gameDescriptor() const override { return 0; }
    uint64_t gameVariantBits() const override { return bits; }
    bool isQuop() const override { return quop; }
    bool isPlayMoney() const override { return playMoney; }
    const char* currencyCode() const override { return currency; }
    uint32_t stakes() const override { return stakesValue; }
    uint32_t buyIn() const override { return buyInValue; }
    uint32_t tournamentKind() const override { return kind; }
    int32_t entrants() const override { return entrantsValue; }
    int32_t tableSize() const override { return size; }
    bool isReplay() const override { return replay; }

    uint64_t bits = 1;
    bool quop = false;
    bool playMoney = false;
    const char* currency = "USD";
    uint32_t stakesValue = 100;
    uint32_t buyInValue = 0;
    uint32_t kind = 1;
    int32_t entrantsValue = 0;
    int32_t size = 9;
    bool replay = false;
};

#endif
