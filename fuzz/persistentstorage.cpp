// The client persistent storage's body from the server or from user.ini: CliPersistentStorage::store
// over any bytes, on a module that keeps user.ini in memory only. A damaged body never leaves the
// storage; the value read must stay what a second read of the written copy gives.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/clipersistentstorage.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
AppModule& module()
{
    static AppModule* instance = [] {
        auto* made = new AppModule;
        const char keepInMemory[] = "[User]\nStoreUserIni=0\n";
        made->featureIniTable().loadFromBuffer(keepInMemory, strlen(keepInMemory));
        return made;
    }();
    return *instance;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    module();
    FuzzInput in(data, size);
    const std::string bytes(in.rest());

    fuzzRun([&] {
        module().writeUserProfileBlock(CliPersistentStorage::section, CliPersistentStorage::key, nullptr, 0);
        CommMsgBody body;
        if (!bytes.empty())
            memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
        CliPersistentStorage& storage = CliPersistentStorage::instance(false);
        storage.store(body);
        const uint32_t value = storage.localValue();
        CliPersistentStorage::destroyInstance();
        if (CliPersistentStorage::instance(false).localValue() != value)
            abort();
        CliPersistentStorage::destroyInstance();
    });
    return 0;
}
