#include "plib/psysteminfo.h"

#include <sys/stat.h>
#include <tuple>

#include "platform/sysinfo/preferencestore.h"
#include "platform/sysinfo/tests/sysinfotestutil.h"
#include "plib/pclock.h"
#include "plib/perror.h"

namespace
{
using Pairs = std::vector<PNameValue>;
using Stored = std::optional<std::string>;

const std::string current = PSystemInfo::currentDomain;
const std::string legacy = PSystemInfo::legacyDomain;

// 1700000000 seconds and 123456789 microseconds of the monotonic clock: 123450 ticks.
constexpr int64_t clockSec = 0x6553F100;
constexpr uint64_t clockUsec = 123456789;
const std::string clockId = "6553F1000001E23A";

std::string withCheck(const std::string& id)
{
    PSystemInfo info;
    PString check;
    info.checkText(id.c_str(), check);
    return id + check.c_str();
}

const char* value(const Pairs& pairs, const char* name)
{
    for (const PNameValue& nv : pairs)
        if (nv.name == name)
            return nv.value.c_str();
    return nullptr;
}

// Points the identifier stores at a private folder and fixes the clock.
class PSystemInfoTest : public testing::Test
{
protected:
    Stored shared(const std::string& domain = current) const { return sysinfo::readSharedPlistValue("InstanceA", domain); }
    Stored preferences(const std::string& domain = current) const { return sysinfo::readPreferenceValue("InstanceA", domain); }
    // Which files stand as they are, to tell whether a call rewrote them.
    ino_t inode(const std::string& suffix) const
    {
        struct stat st;
        std::string file = config + "/" + sysinfo::appFolderName + "/" + current + suffix;
        return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    SysInfoTempDir dir;
    std::string config = dir.path("config");
    ScopedEnv xdg{"XDG_CONFIG_HOME", config};
    PFakeClock clock{clockSec, clockUsec};
};

TEST(PSystemInfoCheck, FixedSeedOverWholeLittleEndianGroups)
{
    PSystemInfo info;
    PString check;
    info.checkText("6553F1000001E23A", check);
    EXPECT_EQ(check, "3855D47F");
    info.checkText("0123456789ABCDEF", check);
    EXPECT_EQ(check, "4B53AB05");
}

// Reports a fixed text for every text it is given.
class FixedText : public PSystemInfo
{
public:
    explicit FixedText(const char* text_) : text(text_) {}
    void encodeText(const char*, PString& out) override { out = text; }

private:
    const char* text;
};

TEST(PSystemInfoCheck, OfTheEncodedText)
{
    struct Row
    {
        const char* encoded;
        const char* check;
    };
    const Row rows[] = {
        {"", ""},
        {"ABCD", "0F10903B"},
        {"ABCDE", "0F10903B"}, // a trailing group of 1 to 3 bytes does not count
        {"ABCDEFG", "0F10903B"},
        {"ABC", "4B53D27A"},   // no whole group: the seed itself
    };
    for (const Row& row : rows) {
        FixedText info(row.encoded);
        PString check("stale");
        info.checkText("6553F1000001E23A", check);
        EXPECT_EQ(check, row.check) << row.encoded;
    }
}

TEST_F(PSystemInfoTest, FirstRunCreatesTheIdentifierOnce)
{
    Pairs pairs;
    EXPECT_TRUE(PSystemInfo::collect(pairs));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].name, "INSTALL");
    EXPECT_EQ(pairs[0].value, clockId.c_str());
    EXPECT_EQ(pairs[1].name, "SYSVOL");
    EXPECT_EQ(pairs[2].name, "MAC");
    EXPECT_EQ(shared(), withCheck(clockId));
    EXPECT_EQ(preferences(), withCheck(clockId));

    clock.advanceSec(100);
    Pairs again;
    EXPECT_FALSE(PSystemInfo::collect(again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].value, clockId.c_str());
}

TEST_F(PSystemInfoTest, SysvolAndMacOfThisMachine)
{
    Pairs pairs;
    PSystemInfo::collect(pairs);
    PString serial;
    PSystemInfo::getHardwareSerial(serial);
    EXPECT_EQ(value(pairs, "SYSVOL"), std::string(serial.c_str()).substr(0, 12));
    const std::vector<std::string> macs = deviceMacAddresses();
    ASSERT_NE(value(pairs, "MAC"), nullptr);
    EXPECT_EQ(std::string(value(pairs, "MAC")), macs.empty() ? "" : macs.front());
}

struct StoreRow
{
    const char* name;
    Stored file;
    Stored prefs;
    Stored legacyFile;
    Stored legacyPrefs;
    std::string expectedId; // clockId when a new one is made
    bool rewritten;
};

const std::string idA = "0123456789ABCDEF";
const std::string idB = "FEDCBA9876543210";
const std::string editedA = idA + "0000FFFF";

const StoreRow storeRows[] = {
    {"BothValidAndEqualStayAsTheyAre", withCheck(idA), withCheck(idA), {}, {}, idA, false},
    {"EditedPreferencesGiveWayToTheFile", withCheck(idB), editedA, {}, {}, idB, true},
    {"ValidPreferencesWinOverAnotherFile", withCheck(idB), withCheck(idA), {}, {}, idA, true},
    {"LostPreferencesComeBackFromTheFile", withCheck(idA), {}, {}, {}, idA, true},
    {"LostFileComesBackFromThePreferences", {}, withCheck(idA), {}, {}, idA, true},
    {"BarePreferencesGetTheirCheck", editedA, idA, {}, {}, idA, true},
    {"BareFileGetsItsCheck", idB, "short", {}, {}, idB, true},
    {"BothEditedMakeANewOne", editedA, idB + "00000000", {}, {}, clockId, true},
    {"ShorterThanAnIdentifierIsNeverTaken", "0123456789ABCDE", "0123", {}, {}, clockId, true},
    {"NonAsciiIsNotRead", {}, idA + "\xC3\xA9", {}, {}, clockId, true},
    {"LongerThan255IsNotRead", {}, withCheck(idA) + std::string(240, 'X'), {}, {}, clockId, true},
    {"LegacyDomainIsMigrated", {}, {}, {}, withCheck(idA), idA, true},
    {"LegacyOnlyWhenCurrentHasNothing", {}, idB, withCheck(idA), withCheck(idA), idB, true},
};

class PSystemInfoStores : public PSystemInfoTest, public testing::WithParamInterface<StoreRow>
{
};

TEST_P(PSystemInfoStores, ChooseKeepAndRewrite)
{
    const StoreRow& row = GetParam();
    using Write = bool (*)(const std::string&, const Stored&, const std::string&);
    const std::tuple<const Stored&, Write, const std::string&> seeds[] = {
        {row.file, sysinfo::writeSharedPlistValue, current},
        {row.prefs, sysinfo::writePreferenceValue, current},
        {row.legacyFile, sysinfo::writeSharedPlistValue, legacy},
        {row.legacyPrefs, sysinfo::writePreferenceValue, legacy},
    };
    for (const auto& [stored, write, domain] : seeds) {
        if (stored) {
            ASSERT_TRUE(write("InstanceA", stored, domain));
        }
    }
    ino_t fileBefore = inode(".shared");
    ino_t prefsBefore = inode(".prefs");

    Pairs pairs;
    EXPECT_EQ(PSystemInfo::collect(pairs), row.expectedId == clockId);
    EXPECT_STREQ(value(pairs, "INSTALL"), row.expectedId.c_str());
    EXPECT_EQ(shared(), withCheck(row.expectedId));
    EXPECT_EQ(preferences(), withCheck(row.expectedId));
    EXPECT_EQ(inode(".shared") != fileBefore || inode(".prefs") != prefsBefore, row.rewritten);
    // The legacy stores are only read.
    EXPECT_EQ(shared(legacy), row.legacyFile);
    EXPECT_EQ(preferences(legacy), row.legacyPrefs);
}

INSTANTIATE_TEST_SUITE_P(Rows, PSystemInfoStores, testing::ValuesIn(storeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PSystemInfoTest, EitherStoreKeepsTheIdentifier)
{
    Pairs pairs;
    ASSERT_TRUE(PSystemInfo::collect(pairs));
    std::string stored = withCheck(clockId);
    std::string appDir = config + "/" + sysinfo::appFolderName + "/" + current;
    for (const char* lost : {".shared", ".prefs", ".shared"}) {
        std::filesystem::remove(appDir + lost);
        clock.advanceSec(1);
        Pairs again;
        EXPECT_FALSE(PSystemInfo::collect(again)) << lost;
        EXPECT_STREQ(value(again, "INSTALL"), clockId.c_str()) << lost;
        EXPECT_EQ(shared(), stored) << lost;
        EXPECT_EQ(preferences(), stored) << lost;
    }
}

TEST_F(PSystemInfoTest, IdentifierStoredNowhereIsNotReported)
{
    writeWholeFile(config, "a file where the configuration folder should be");
    Pairs pairs;
    EXPECT_TRUE(PSystemInfo::collect(pairs));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].name, "SYSVOL");
    EXPECT_EQ(pairs[1].name, "MAC");
}

// Draws its own identifier numbers and reports a fixed text.
class OwnNumbers : public FixedText
{
public:
    using FixedText::FixedText;
    void makeIdNumbers(uint32_t& first, uint32_t& second) override
    {
        first = 1;
        second = 0xABCDEF01;
    }
};

TEST_F(PSystemInfoTest, SubclassChoosesNumbersAndTexts)
{
    struct Row
    {
        const char* encoded;
        const char* sysvol;
    };
    const Row rows[] = {
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"SHORT", "SHORT"},
        {"", ""},
    };
    for (const Row& row : rows) {
        OwnNumbers info(row.encoded);
        Pairs pairs;
        info.getSystemInfo(pairs);
        EXPECT_STREQ(value(pairs, "SYSVOL"), row.sysvol);
        EXPECT_STREQ(value(pairs, "INSTALL"), "00000001ABCDEF01");
    }
}

TEST(PSystemInfoVersion, OnlyZero)
{
    EXPECT_EQ(PSystemInfo::getVersion(), 0);
    EXPECT_NO_THROW(PSystemInfo::setVersion(0));
    EXPECT_THROW(PSystemInfo::setVersion(1), PAssert);
    Pairs pairs;
    PSystemInfo::addPlatformInfo(pairs);
    EXPECT_TRUE(pairs.empty());
}
}
