#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/appfeaturevisibility.h"
#include "gui/broadcaster.h"
#include "gui/globalpublishercli.h"
#include "gui/msgbox.h"
#include "gui/tests/analyticstestutil.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/useraccount.h"
#include "protocols/globalpublisher/globalpublisherclientprot_thin.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsrvsubscr.h"

namespace
{
using GlobalPublisher::FeatureMask;

FeatureMask masks(uint64_t a, uint64_t b)
{
    FeatureMask m;
    m.featureMask = a;
    m.featureMask2 = b;
    return m;
}

template <class T>
CommMsgBody composed(const T& value)
{
    CommMsgBody body;
    value.composeMsg(body);
    return body;
}

CommMsgBody versionLeaf(const char* version)
{
    GlobalPublisher::ServerBuildInfo info;
    info.build = "b1";
    info.version = version;
    return composed(info);
}

CommMsgBody dataMiningLeaf(uint32_t value)
{
    GlobalPublisher::DataMiningInfo info;
    info.dataMining = value;
    return composed(info);
}

CommMsgBody serverLeaf(const char* address, const char* instance)
{
    GlobalPublisher::ServerEntry entry;
    entry.address = address;
    entry.instance = instance;
    return composed(entry);
}

// A feature list: the edition's site entry with a mask per level (when site is true), and one
// country exception for brand 1, site 0x200.
CommMsgBody featureLeaf(bool site, const char* country, FeatureMask on, FeatureMask off)
{
    GlobalPublisher::FeaturesVisibility list;
    if (site) {
        GlobalPublisher::ClientDeviceFeatures device;
        device.clientDevice = 1;
        device.featuresMask = masks(0x8, 0x80);
        GlobalPublisher::ClientTypeFeatures type;
        type.clientType = 2;
        type.featuresMask = masks(0x4, 0x40);
        type.clientDeviceSpecificFeatures.push_back(device);
        GlobalPublisher::ClientPlatformFeatures platform;
        platform.clientPlatform = 2;
        platform.featuresMask = masks(0x2, 0x20);
        platform.clientTypeSpecificFeatures.push_back(type);
        GlobalPublisher::SiteFeatures entry;
        entry.brandId = 1;
        entry.siteId = 0x200;
        entry.clientFeaturesMask = masks(0x1, 0x10);
        entry.clientPlatformSpecificFeatures.push_back(platform);
        GlobalPublisher::SiteFeatures other = entry;
        other.siteId = 0x400;
        other.clientFeaturesMask = masks(0xFF00, 0);
        list.siteFeaturesVisibilities = {other, entry};
    }
    GlobalPublisher::CountryException exception;
    exception.country = country;
    exception.featureMaskOn = on;
    exception.featureMaskOff = off;
    exception.brandIdMask = 1;
    exception.siteVisibilityMask = 0x200;
    list.countryExceptions.push_back(exception);
    return composed(list);
}

// The global publication as a server keeps it; the copy under test is brought in line with it
// through the subscription protocol's requests and answers.
class GlobalPublisherDataTest : public AppModuleTest, public Observer
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
        currentUserAccount.country = "NL";
        append(0, versionLeaf("1.76"));
        GlobalPublisher::ServerTimeInfo time;
        time.srvTime._year = 2026;
        time.encodedTime = 0x1234567890ull;
        append(1, composed(time));
        append(2, dataMiningLeaf(0x00050007));
        tree.appendNode(nullptr, 0, nullptr);
        for (int i = 0; i < GlobalPublisherData::serverInstanceCount; ++i) {
            CommMsgBody leaf = serverLeaf("", "");
            const int node[1] = {3};
            tree.appendLeaf(node, 1, leaf, nullptr);
        }
        GlobalPublisher::VessinDataList settings;
        settings.vVessinData.resize(2);
        settings.vVessinData[0].name = "a";
        memcpy(settings.vVessinData[0].value.alloc(4), "x\0yz", 4);
        settings.vVessinData[1].name = "b";
        append(4, composed(settings));
        append(5, noRules());
        append(5, noRules(), false);
        append(5, featureLeaf(true, "be,nl", masks(0x100, 0x1000), masks(0x1, 0x10)), false);
        calls.clear();
    }
    void TearDown() override
    {
        detach();
        AppFeatureVisibility::instance().detach();
        currentUserAccount.country = "";
        AppModuleTest::TearDown();
    }

    // A leaf under a new node, or under the last node.
    static CommMsgBody noRules()
    {
        CommMsgBody body;
        body.composeUINT32(0);
        return body;
    }
    void append(int node, CommMsgBody leaf, bool newNode = true)
    {
        if (newNode)
            tree.appendNode(nullptr, 0, nullptr);
        const int path[1] = {node};
        tree.appendLeaf(path, 1, leaf, nullptr);
    }
    void change(std::vector<int> path, CommMsgBody leaf)
    {
        tree.updateLeaf(path.data(), static_cast<int>(path.size()), leaf, nullptr);
    }
    // One request and its answer: the whole tree first, the changes since then afterwards.
    void sync() { sync(data); }
    void sync(CommClientSubscriber& copy)
    {
        CommMsgBody request;
        copy.composeSyncRequest(request);
        CommMsgParser requestParser(request);
        CommMsgBody answer;
        tree.processSyncRequest(answer, requestParser);
        CommMsgParser answerParser(answer);
        copy.processSyncResponse(answerParser);
    }
    size_t countDialogs(int32_t dialogId)
    {
        std::vector<Dialog*> found;
        return module->collectDialogsById(dialogId, found);
    }
    // The text of the last box of that id opened.
    std::string boxText(int32_t dialogId)
    {
        std::vector<Dialog*> found;
        module->collectDialogsById(dialogId, found);
        auto* box = found.empty() ? nullptr : dynamic_cast<MsgBox*>(found.back());
        if (!box)
            return "(none)";
        PString text;
        const_cast<CliMsgIdOrString&>(box->getMessage()).getText(text);
        return text.c_str();
    }

    void onGlobalPublicationStateChanged(bool synced, bool first, bool failed) override
    {
        calls.push_back("state " + std::to_string(synced) + std::to_string(first) + std::to_string(failed));
    }
    void onFeatureListUpdated(uint64_t a, uint64_t b) override
    {
        char text[64];
        snprintf(text, sizeof text, "features %llx %llx", static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(b));
        calls.push_back(text);
    }
    void onGlobalPublicationUpdated() override { calls.push_back("updated"); }
    void onGlobalPublicationLeafUpdated() override { calls.push_back("leafUpdated"); }
    void onGlobalPublicationFlag(bool flag) override { calls.push_back("flag " + std::to_string(flag)); }
    void onGlobalPublicationChanged() override { calls.push_back("changed"); }
    void onGlobalPublicationValue(bool value) override { calls.push_back("value " + std::to_string(value)); }

    CommServerPublisher tree;
    GlobalPublisherData data;
    std::vector<std::string> calls;
};

TEST_F(GlobalPublisherDataTest, TheWholeTreeFillsEveryMemberAndAppliesTheFeatureList)
{
    sync();
    EXPECT_STREQ(data.getBuild().c_str(), "b1");
    EXPECT_STREQ(data.getVersion().c_str(), "1.76");
    EXPECT_EQ(data.getServerTime()._year, 2026);
    EXPECT_EQ(data.getEncodedTime(), 0x34567890u) << "the low 32 bits";
    EXPECT_EQ(data.getDataMiningHigh(), 5u);
    EXPECT_EQ(data.getDataMiningLow(), 7u);
    ASSERT_EQ(data.getNamedSettings().size(), 2u);
    EXPECT_STREQ(data.getNamedSettings()[0].name.c_str(), "a");
    EXPECT_STREQ(data.getNamedSettings()[0].value.c_str(), "x") << "cut at the first zero";
    EXPECT_STREQ(data.getNamedSettings()[1].value.c_str(), "");
    // The device level's mask, then NL's exception: on 0x100/0x1000, off 0x1/0x10.
    EXPECT_EQ(calls, std::vector<std::string>{"features 108 1080"});
}

TEST_F(GlobalPublisherDataTest, TheProtocolVersionIsComparedByteWise)
{
    const struct
    {
        const char* published;
        bool compatible;
    } cases[] = {{"1.75", true}, {"1.76", true}, {"1.77", false}, {"1.8", false},
                 {"2.0", false}, {"1.760", false}, {"1.100", true}, {"", true}};
    for (const auto& c : cases) {
        change({0, 0}, versionLeaf(c.published));
        GlobalPublisherData copy;
        sync(copy);
        calls.clear();
        copy.synchronized();
        EXPECT_EQ(copy.isSynchronized(), c.compatible) << c.published;
        if (c.compatible)
            EXPECT_EQ(calls[0].substr(0, 7), "state 1") << c.published;
        else {
            EXPECT_EQ(calls, std::vector<std::string>{"state 001"}) << c.published;
            EXPECT_TRUE(log.has(std::string("LOBBY_VERSION_COMPATIBLE ") + c.published + " - 1.76")) << c.published;
        }
    }
    EXPECT_EQ(countDialogs(AppModule::blockingMsgBoxDialogId), 4u) << "one protocol box per incompatible version";
}

TEST_F(GlobalPublisherDataTest, OnlyTheFirstCompatibleSynchronizationIsFirst)
{
    sync();
    calls.clear();
    data.synchronized();
    EXPECT_EQ(calls, (std::vector<std::string>{"state 110", "updated", "leafUpdated"}));
    data.desynchronized();
    EXPECT_FALSE(data.isSynchronized());
    calls.clear();
    data.synchronized();
    EXPECT_EQ(calls, (std::vector<std::string>{"state 100", "updated", "leafUpdated"}));
    EXPECT_TRUE(data.wasEverSynchronized());
}

TEST_F(GlobalPublisherDataTest, TheProtocolBoxNamesBothVersionsEscaped)
{
    change({0, 0}, versionLeaf("<9>"));
    sync();
    data.synchronized();
    ASSERT_EQ(countDialogs(AppModule::blockingMsgBoxDialogId), 1u);
    // Every client text shows its key, so the arguments do not show; the escaping does.
    EXPECT_EQ(boxText(AppModule::blockingMsgBoxDialogId), "TXTCLI_Server_ProtocolX_N0_Client_Pro_ELL");
}

TEST_F(GlobalPublisherDataTest, UnexpectedPathsAreLoggedAndOthersIgnoredSilently)
{
    sync();
    calls.clear();
    change({0, 0}, versionLeaf("1.99"));
    sync();
    EXPECT_TRUE(log.has("GlobalPublisherData::leafUpdated ... Unexpected path [0, 0]"));
    EXPECT_STREQ(data.getVersion().c_str(), "1.76") << "a version leaf update changes nothing";

    CommMsgBody extra;
    extra.composeUINT32(1);
    const int node5[1] = {5};
    tree.appendLeaf(node5, 1, extra, nullptr);
    sync();
    CommMsgBody changed;
    changed.composeUINT32(2);
    change({5, 3}, std::move(changed));
    calls.clear();
    const size_t lines = log.text().size();
    sync();
    EXPECT_EQ(log.text().size(), lines) << "a leaf [5, 3] update is ignored without a line";
    EXPECT_TRUE(calls.empty()) << calls[0];
}

TEST_F(GlobalPublisherDataTest, ServerInstancesTellTheirGroupsOnlyThroughTheLastMember)
{
    sync();
    calls.clear();
    change({3, 5}, serverLeaf("ip:five", "five"));
    sync();
    EXPECT_TRUE(calls.empty());
    EXPECT_STREQ(data.getServerInstance(5).address.c_str(), "ip:five");

    change({3, 13}, serverLeaf("ip:13", "inst13"));
    sync();
    EXPECT_EQ(calls, std::vector<std::string>{"flag 1"});
    calls.clear();
    change({3, 13}, serverLeaf("ip:13", ""));
    sync();
    EXPECT_EQ(calls, std::vector<std::string>{"flag 0"});
    calls.clear();
    change({3, 17}, serverLeaf("ip:17", "inst17"));
    sync();
    EXPECT_EQ(calls, std::vector<std::string>{"changed"});
    calls.clear();
    change({3, 16}, serverLeaf("ip:16", "inst16"));
    sync();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GlobalPublisherDataTest, DataMiningHalvesAreRaisedToAtLeastTwo)
{
    sync();
    const struct
    {
        uint32_t value, high, low;
    } cases[] = {{0x00010001, 2, 2}, {0x00050007, 5, 7}, {0, 2, 2}, {0xFFFF0003, 0xFFFF, 3}};
    for (const auto& c : cases) {
        change({2, 0}, dataMiningLeaf(c.value));
        sync();
        EXPECT_EQ(data.getDataMiningHigh(), c.high) << std::hex << c.value;
        EXPECT_EQ(data.getDataMiningLow(), c.low) << std::hex << c.value;
    }
}

TEST_F(GlobalPublisherDataTest, FeatureMasksFollowTheSiteEntryAndTheCountryExceptions)
{
    const struct
    {
        const char* name;
        bool site;
        const char* list;
        const char* country;
        const char* expected;
    } cases[] = {
        {"no site entry: 0 before exceptions", false, "de", "NL", "features 0 0"},
        {"no site entry, exception applies", false, "be,nl", "NL", "features 100 1000"},
        {"upper-case user country", true, "be,nl", "NL", "features 108 1080"},
        {"upper-case list", true, "BE,NL", "nl", "features 108 1080"},
        {"three letters never match two", true, "nld", "nl", "features 8 80"},
        {"empty entries skipped", true, ",,nl,", "nl", "features 108 1080"},
        {"empty user country matches nothing", true, "be,,nl", "", "features 8 80"},
    };
    for (const auto& c : cases) {
        currentUserAccount.country = c.country;
        calls.clear();
        data.updateFeatureList(featureLeaf(c.site, c.list, masks(0x100, 0x1000), masks(0x1, 0x10)));
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.name;
    }
}

TEST_F(GlobalPublisherDataTest, RefreshFollowsTheNewCountry)
{
    change({5, 2}, featureLeaf(true, "nl", masks(0x100, 0), masks(0, 0)));
    sync();
    EXPECT_EQ(calls, std::vector<std::string>{"features 108 80"});
    calls.clear();
    currentUserAccount.country = "DE";
    data.refreshFeatureList();
    EXPECT_EQ(calls, std::vector<std::string>{"features 8 80"});
}

TEST_F(GlobalPublisherDataTest, ALeafThatEndsEarlyKeepsWhatWasReadBefore)
{
    change({2, 0}, CommMsgBody());
    sync();
    EXPECT_EQ(log.count("' in GlobalPublisherData::nodeChanged"), 1u);
    EXPECT_STREQ(data.getVersion().c_str(), "1.76") << "read before the error";
    EXPECT_EQ(data.getServerTime()._year, 2026) << "read before the error";
    EXPECT_TRUE(data.getNamedSettings().empty()) << "the steps after the error did not run";
    EXPECT_TRUE(calls.empty());

    CommMsgBody brokenList;
    brokenList.composeUINT32(3);
    data.updateFeatureList(brokenList);
    EXPECT_EQ(log.count("' in updateFeatureList"), 1u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GlobalPublisherDataTest, ClosesTellTheUserOnlyForCodes12And20)
{
    // The process-wide report happens once, for the first of these closes before any synchronization.
    AnalyticsEndpoint analytics(*module);
    EXPECT_FALSE(data.closed(16, "no route"));
    ASSERT_TRUE(analytics.pumpUntilIdle());
    for (const std::string& body : analytics.recorder.takeBodies(2))
        EXPECT_NE(body.find("&t=screenview&cd=%252FClientConnectionError&"), std::string::npos) << body;
    EXPECT_EQ(countDialogs(AppModule::blockingMsgBoxDialogId), 0u);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(data.closed(11, "gone"));
    EXPECT_TRUE(calls.empty());

    EXPECT_TRUE(data.closed(20, "broken"));
    EXPECT_EQ(calls, std::vector<std::string>{"state 001"});
    EXPECT_EQ(boxText(AppModule::blockingMsgBoxDialogId), "TXTCLI_A_communication_problem_has_be_ELL");

    EXPECT_TRUE(data.closed(12, "no connection"));
    EXPECT_EQ(boxText(AppModule::blockingMsgBoxDialogId), "TXTCLI_Unable_to_establish_a_connecti_ELL");
    EXPECT_TRUE(analytics.pumpUntilIdle());
    EXPECT_TRUE(analytics.recorder.nothingMore()) << "reported once per process";
}

class GlobalPublisherMinVersionTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        start();
    }
    CommMsgBody versions(std::vector<GlobalPublisher::MinClientVersion> entries)
    {
        GlobalPublisher::MinClientVersionList list;
        list.versions = std::move(entries);
        return composed(list);
    }
    GlobalPublisher::MinClientVersion entry(uint32_t platform, uint32_t site, uint32_t version)
    {
        GlobalPublisher::MinClientVersion e;
        e.platformId = platform;
        e.siteId = site;
        e.minClientVersion = version;
        return e;
    }
    size_t upgradeDialogs()
    {
        std::vector<Dialog*> found;
        return module->collectDialogsById(AppModule::upgradeSoftwareDialogId, found);
    }
};

TEST_F(GlobalPublisherMinVersionTest, OnlyThisPlatformAndSiteLeadToTheNotice)
{
    const uint32_t own = module->getClientVersion();
    CommServerPublisher tree;
    tree.appendNode(nullptr, 0, nullptr);
    CommMsgBody leaf = versions({entry(1, 512, own + 1), entry(2, 256, own + 1), entry(2, 512, own)});
    const int node[1] = {0};
    tree.appendLeaf(node, 1, leaf, nullptr);
    GlobalPublisherMinVersion minVersion;
    CommMsgBody request;
    minVersion.composeSyncRequest(request);
    CommMsgParser requestParser(request);
    CommMsgBody answer;
    tree.processSyncRequest(answer, requestParser);
    CommMsgParser answerParser(answer);
    minVersion.processSyncResponse(answerParser);
    minVersion.synchronized();
    htmltest::pumpMainLoop();
    EXPECT_EQ(upgradeDialogs(), 0u) << "other platforms and sites, and the same version, show nothing";

    CommSubscription::Path path;
    path.depth = 2;
    minVersion.leafUpdated(path, versions({entry(2, 512, own + 1)}));
    htmltest::pumpMainLoop();
    EXPECT_EQ(upgradeDialogs(), 1u);

    path.path[0] = 1;
    minVersion.leafUpdated(path, versions({}));
    EXPECT_TRUE(log.has("GlobalPublisherMinVersion::leafUpdated ... Unexpected path [1, 0]"));
}
} // namespace
