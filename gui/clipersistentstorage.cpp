#include "gui/clipersistentstorage.h"

#include <memory>

#include "gui/broadcaster.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
std::unique_ptr<CliPersistentStorage>& storage()
{
    static std::unique_ptr<CliPersistentStorage> instance;
    return instance;
}

bool refreshPending = false;

// Where a parse error was met: the reserved part, the local part, the outer body.
enum : int
{
    atReservedPart = 96,
    atLocalPart = 125,
    atOuterBody = 145,
};

void logParseError(const PError& err, int position)
{
    PLog("catch '%s' in cps::parse @ %i", err.message(), position);
}
}

CliPersistentStorage& CliPersistentStorage::instance(bool refresh)
{
    std::unique_ptr<CliPersistentStorage>& held = storage();
    if (!held)
        held.reset(new CliPersistentStorage());
    if (refresh)
        refreshPending = true;
    AppModule& module = AppModule::instance();
    if (refreshPending && module.getAuthLevel() > 0) {
        refreshPending = false;
        module.requestClientPersistentOptions(optionsId, *held);
    }
    return *held;
}

void CliPersistentStorage::destroyInstance()
{
    storage().reset();
    refreshPending = false;
}

CliPersistentStorage::CliPersistentStorage()
{
    CommMsgBody body;
    if (AppModule::instance().readUserProfileBlock(section, key, body))
        parse(body, nullptr);
}

CliPersistentStorage::~CliPersistentStorage() = default;

void CliPersistentStorage::setLocalValue(const Observable* sender, uint32_t newValue)
{
    if (newValue == value)
        return;
    value = newValue;
    Broadcaster::instance().notifyPersistentStorageChanged(sender, value);
    save();
}

void CliPersistentStorage::store(const CommMsgBody& body)
{
    AppModule::instance().writeUserProfileBlockFromBody(section, key, body);
    DeferredCalls deferred;
    parse(body, &deferred);
    for (const std::function<void()>& call : deferred)
        call();
}

void CliPersistentStorage::parse(const CommMsgBody& body, DeferredCalls* deferred)
{
    try {
        CommMsgParser parser(body);
        if (!parser.parseEnded()) {
            try {
                CommMsgBody reserved;
                parser.parseMsgBody(reserved);
                CommMsgParser(reserved).parseEnded();
            } catch (PError& err) {
                logParseError(err, atReservedPart);
            }
        }
        uint32_t newValue = 0;
        if (!parser.parseEnded()) {
            CommMsgBody local;
            parser.parseMsgBody(local);
            try {
                CommMsgParser localParser(local);
                if (!localParser.parseEnded())
                    localParser.parseUINT32(newValue);
            } catch (PError& err) {
                logParseError(err, atLocalPart);
            }
        }
        if (newValue == value)
            return;
        if (deferred)
            deferred->push_back([newValue] { Broadcaster::instance().notifyPersistentStorageChanged(nullptr, newValue); });
        value = newValue;
    } catch (PError& err) {
        logParseError(err, atOuterBody);
    }
}

void CliPersistentStorage::save()
{
    CommMsgBody local;
    local.composeINT32(static_cast<int32_t>(value));
    CommMsgBody body;
    body.composeMsgBody(CommMsgBody()).composeMsgBody(local);
    AppModule& module = AppModule::instance();
    module.writeUserProfileBlockFromBody(section, key, body);
    module.sendClientPersistentOptions(optionsId, body);
}
