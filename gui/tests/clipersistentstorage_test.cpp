#include "gui/clipersistentstorage.h"

#include <vector>

#include "gui/broadcaster.h"
#include "gui/tests/appmoduletestutil.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// Records the client-option requests instead of the auxiliary lobby connection.
class OptionsModule : public AppModule
{
public:
    void requestClientPersistentOptions(uint32_t optionsId, CliPersistentStorage&) override
    {
        requested.push_back(optionsId);
    }
    void sendClientPersistentOptions(uint32_t optionsId, const CommMsgBody& body) override
    {
        sent.emplace_back(optionsId, body._size());
    }
    std::vector<uint32_t> requested;
    std::vector<std::pair<uint32_t, size_t>> sent;
};

class StorageRecorder : public Observer
{
public:
    void onPersistentStorageChanged(const Observable* sender, uint32_t value) override
    {
        seen.emplace_back(sender, value);
        PBlock block;
        AppModule::instance().userProfileBlock("Storage", "Local", block);
        blockAtNotice = block.size();
    }
    std::vector<std::pair<const Observable*, uint32_t>> seen;
    size_t blockAtNotice = 0;
};

CommMsgBody storedBody(bool reserved, bool local, bool value, uint32_t number)
{
    CommMsgBody body;
    if (reserved)
        body.composeMsgBody(CommMsgBody());
    if (local) {
        CommMsgBody part;
        if (value)
            part.composeUINT32(number);
        body.composeMsgBody(part);
    }
    return body;
}

class CliPersistentStorageTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<OptionsModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
        start();
    }
    void TearDown() override
    {
        CliPersistentStorage::destroyInstance();
        AppModuleTest::TearDown();
    }
    OptionsModule& options() { return static_cast<OptionsModule&>(*module); }

    StorageRecorder recorder;
};
}

TEST_F(CliPersistentStorageTest, WithoutTheBlockTheValueIsZeroAndNothingIsRaised)
{
    EXPECT_EQ(CliPersistentStorage::instance(false).localValue(), 0u);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(CliPersistentStorageTest, AStoredCopyIsReadSilentlyOnFirstUse)
{
    module->writeUserProfileBlockFromBody("Storage", "Local", storedBody(true, true, true, 2));
    EXPECT_EQ(CliPersistentStorage::instance(false).localValue(), 2u);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(CliPersistentStorageTest, ServerCopiesAreWrittenThenApplied)
{
    struct Case
    {
        const char* name;
        CommMsgBody body;
        uint32_t expected;
    };
    const Case cases[] = {
        {"full", storedBody(true, true, true, 3), 3},
        {"empty local part", storedBody(true, true, false, 0), 0},
        {"ends after the reserved part", storedBody(true, false, false, 0), 0},
        {"empty body", CommMsgBody(), 0},
    };
    for (const Case& c : cases) {
        CliPersistentStorage& storage = CliPersistentStorage::instance(false);
        storage.setLocalValue(nullptr, 1);
        recorder.seen.clear();
        storage.store(c.body);
        EXPECT_EQ(storage.localValue(), c.expected) << c.name;
        ASSERT_EQ(recorder.seen.size(), 1u) << c.name;
        EXPECT_EQ(recorder.seen[0].first, nullptr);
        EXPECT_EQ(recorder.seen[0].second, c.expected);
        // Observers see the block already written.
        EXPECT_EQ(recorder.blockAtNotice, c.body._size()) << c.name;
    }
}

TEST_F(CliPersistentStorageTest, AServerCopyWithTheSameValueRaisesNothing)
{
    CliPersistentStorage& storage = CliPersistentStorage::instance(false);
    storage.store(storedBody(true, true, true, 0));
    EXPECT_TRUE(recorder.seen.empty());
    storage.store(storedBody(true, true, true, 2));
    storage.store(storedBody(true, true, true, 2));
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST_F(CliPersistentStorageTest, DamagedCopiesKeepWhatWasRead)
{
    CliPersistentStorage& storage = CliPersistentStorage::instance(false);
    storage.setLocalValue(nullptr, 2);
    CommMsgBody shortLocal;
    CommMsgBody part;
    part.composeUINT16(7);
    shortLocal.composeMsgBody(CommMsgBody()).composeMsgBody(part);
    storage.store(shortLocal);
    EXPECT_EQ(storage.localValue(), 0u);
    EXPECT_EQ(log.count("in cps::parse @ 125"), 1u);

    storage.setLocalValue(nullptr, 2);
    CommMsgBody cut = storedBody(true, true, true, 3);
    CommMsgBody truncated;
    memcpy(truncated._append(cut._size() - 2), cut._readPtr(), cut._size() - 2);
    storage.store(truncated);
    EXPECT_EQ(storage.localValue(), 2u);
    EXPECT_EQ(log.count("in cps::parse @ 145"), 1u);
}

TEST_F(CliPersistentStorageTest, SettingAValueTellsSavesAndSendsOnce)
{
    CliPersistentStorage& storage = CliPersistentStorage::instance(false);
    const Observable sender;
    storage.setLocalValue(&sender, 3);
    storage.setLocalValue(&sender, 3);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].first, &sender);
    EXPECT_EQ(recorder.seen[0].second, 3u);
    ASSERT_EQ(options().sent.size(), 1u);
    EXPECT_EQ(options().sent[0].first, 200u);
    // An empty nested body, then one holding the value: 5 + 5 + 4 bytes.
    EXPECT_EQ(options().sent[0].second, 14u);
    CliPersistentStorage::destroyInstance();
    EXPECT_EQ(CliPersistentStorage::instance(false).localValue(), 3u);
}

TEST_F(CliPersistentStorageTest, ARefreshAskedWhileLoggedOutWaitsForTheLogIn)
{
    CliPersistentStorage::instance(true);
    EXPECT_TRUE(options().requested.empty());
    module->setAuthUserName("alice", nullptr);
    module->confirmAuth(nullptr, 1, false);
    CliPersistentStorage::instance(false);
    CliPersistentStorage::instance(false);
    EXPECT_EQ(options().requested, std::vector<uint32_t>{200});
    CliPersistentStorage::instance(true);
    EXPECT_EQ(options().requested.size(), 2u);
}

TEST_F(CliPersistentStorageTest, WithoutTheAuxiliaryConnectionTheRequestsAreLoggedOnce)
{
    AppModule& base = *module;
    CommMsgBody body;
    base.AppModule::sendClientPersistentOptions(200, body);
    base.AppModule::sendClientPersistentOptions(200, body);
    base.AppModule::requestClientPersistentOptions(200, CliPersistentStorage::instance(false));
    EXPECT_EQ(log.count("sendClientPersistentOptions not available"), 1u);
    EXPECT_EQ(log.count("requestClientPersistentOptions not available"), 1u);
}
