#include "rovazuz2a/commappfactory.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commrtable.h"
#include "rovazuz2a/commtmlocal.h"

namespace
{
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// A name joined into log-file paths and children's arguments must not name another folder.
bool isPlainName(const char* name)
{
    return !strchr(name, '/') && !strchr(name, '\\');
}
}

CommFactoryServerBase::CommFactoryServerBase(CommRoutingTable& table_, CommLocalThreadManager* localManager_)
    : table(table_), localManager(localManager_), counter(currentTimeUsec())
{
}

CommFactoryServerBase::~CommFactoryServerBase() = default;

std::unique_ptr<CommServerObject> CommFactoryServerBase::createCommServerObject(_CommInterface& inter)
{
    return std::make_unique<_CommFactoryServerObject>(inter, *this);
}

void CommFactoryServerBase::openLog(const char* fileName)
{
    auto log = std::make_unique<_PrivateLog>();
    log->file = std::make_unique<PLogFile>(fileName, PLogFile::flagDated);
    privateLog = std::move(log);
}

void CommFactoryServerBase::_writePrivateLog(const char* format, ...)
{
    if (!privateLog)
        return;
    PLock lock(privateLog->cs);
    va_list args;
    va_start(args, format);
    privateLog->file->_print(nullptr, format, args);
    va_end(args);
}

void CommFactoryServerBase::setExeFolder(const char* folder)
{
    exeFolder.assign(orEmpty(folder));
}

void CommFactoryServerBase::setIniFile(const char* path)
{
    iniFile.assign(orEmpty(path));
}

void CommFactoryServerBase::setAddress(const char* addressPrefix, const char* objectName)
{
    ownAddress.assign(orEmpty(addressPrefix));
    ownObjectName.assign(orEmpty(objectName));
}

void CommFactoryServerBase::setParent(const char* address, const char* objectName, const char* name)
{
    parentAddress.assign(orEmpty(address));
    parentObject.assign(orEmpty(objectName));
    dispatcherName.assign(orEmpty(name));
}

void CommFactoryServerBase::setMonitor(const char* address, const char* object)
{
    monitorAddress.assign(orEmpty(address));
    monitorObject.assign(orEmpty(object));
}

void CommFactoryServerBase::setStatisticsPrefix(const char* prefix)
{
    statisticsPrefix.assign(orEmpty(prefix));
}

void CommFactoryServerBase::_registerType(const char* typeName, _CommFactoryObjectType&& type)
{
    PLock lock(mutex);
    types.emplace(typeName, std::move(type)); // the first registration of a name stays
}

void CommFactoryServerBase::registerLocalType(const char* typeName, const char* localType)
{
    PASSERT(localManager);
    _CommFactoryObjectType type;
    type.localType.assign(localType ? localType : typeName);
    _registerType(typeName, std::move(type));
}

void CommFactoryServerBase::_registerChildType(const char* typeName, const char* executable, const char* logFolder,
                                               const char* addressSuffix, bool pooled)
{
    _CommFactoryObjectType type;
    (pooled ? type.poolExecutable : type.processExecutable).assign(orEmpty(executable));
    type.addressSuffix.assign(orEmpty(addressSuffix));
    type.logFolder.assign(orEmpty(logFolder));
    _registerType(typeName, std::move(type));
}

void CommFactoryServerBase::registerProcessType(const char* typeName, const char* executable, const char* logFolder,
                                                const char* addressSuffix)
{
    _registerChildType(typeName, executable, logFolder, addressSuffix, false);
}

void CommFactoryServerBase::registerProcessType(const char* typeName, const char* executable, const char* logFolder,
                                                int32_t addressSuffix)
{
    PString suffix;
    suffix.appendInt(addressSuffix);
    _registerChildType(typeName, executable, logFolder, suffix.c_str(), false);
}

void CommFactoryServerBase::registerPoolType(const char* typeName, const char* executable, const char* logFolder,
                                             const char* addressSuffix)
{
    _registerChildType(typeName, executable, logFolder, addressSuffix, true);
}

void CommFactoryServerBase::registerPoolType(const char* typeName, const char* executable, const char* logFolder,
                                             int32_t addressSuffix)
{
    PString suffix;
    suffix.appendInt(addressSuffix);
    _registerChildType(typeName, executable, logFolder, suffix.c_str(), true);
}

void CommFactoryServerBase::composeInitBody(CommMsgBody& body) const
{
    const CommFactoryServerBase* self = this;
    body._composeFixedBlock(reinterpret_cast<const uint8_t*>(&self), sizeof self);
}

int32_t CommFactoryServerBase::createObject(PString& errText, const char* typeName, const char* objectName,
                                            const CommMsgBody& initBody)
{
    _CommFactoryObjectType type;
    {
        PLock lock(mutex);
        errText.assign("");
        const auto found = types.find(typeName);
        if (found == types.end()) {
            errText.assign("Unknown object type");
            return commAppFactoryUnknownType;
        }
        type = found->second;
    }
    if (!isPlainName(typeName) || !isPlainName(objectName)) {
        errText.assign("Invalid object name");
        return commAppFactoryInvalidName;
    }
    if (table.isServerObjectRegistered(objectName)) {
        errText.assign("Object name already exists");
        return commAppFactoryNameTaken;
    }
    if (!type.localType.isEmpty()) {
        localManager->createObject(type.localType.c_str(), objectName, &initBody);
        return 0;
    }
    if (type.poolExecutable.isEmpty() && type.processExecutable.isEmpty()) {
        // Such a child could never start; the caller reads 0 as success.
        errText.assign("Process executable not set");
        return commAppFactoryCannotStart;
    }
    try {
        if (!type.poolExecutable.isEmpty())
            _pooledCreate(type, typeName, objectName, initBody);
        else
            _startSubFactory(type, typeName, objectName, initBody, false);
    } catch (const PError& e) {
        errText.assign(e.message());
        return commAppFactoryCannotStart;
    }
    return 0;
}

bool CommFactoryServerBase::setTypeExecutable(const char* typeName, const char* executable)
{
    PLock lock(mutex);
    const auto found = types.find(typeName);
    if (found == types.end())
        return false;
    _CommFactoryObjectType& type = found->second;
    if (!type.poolExecutable.isEmpty()) {
        type.poolExecutable.assign(executable);
        for (const auto& sub : subFactories) {
            if (strcmp(sub->typeName.c_str(), typeName) == 0)
                sub->obsolete = true;
        }
    } else if (!type.processExecutable.isEmpty()) {
        type.processExecutable.assign(executable);
    }
    return true;
}

bool CommFactoryServerBase::setTypeLogFolder(const char* typeName, const char* folder)
{
    PLock lock(mutex);
    const auto found = types.find(typeName);
    if (found == types.end())
        return false;
    if (*folder)
        found->second.logFolder.assign(folder);
    return true;
}

const char* CommFactoryServerBase::getObjectLogFile(const char* objectName)
{
    if (!table.isServerObjectRegistered(objectName)) {
        _writePrivateLog("Object %s, log file not found in routing table", objectName);
        return nullptr;
    }
    for (const auto& sub : subFactories) {
        for (const auto& object : sub->objects) {
            if (strcmp(object->name.c_str(), objectName) == 0) {
                _writePrivateLog("Object %s, log file name: %s", objectName, sub->logFile.c_str());
                return sub->logFile.c_str();
            }
        }
    }
    _writePrivateLog("Object %s, log file not found", objectName);
    return nullptr;
}

bool CommFactoryServerBase::listObjectsOfProcess(uint32_t pid, std::vector<PString>& names) const
{
    for (const auto& sub : subFactories) {
        if (sub->process && static_cast<uint32_t>(sub->process->id()) == pid && pid != 0) {
            for (const auto& object : sub->objects)
                names.emplace_back(object->name.c_str());
            return true;
        }
    }
    return false;
}

int CommFactoryServerBase::signalSubFactory(uint32_t pid)
{
    for (const auto& sub : subFactories) {
        if (!sub->process || pid == 0 || static_cast<uint32_t>(sub->process->id()) != pid)
            continue;
        if (!sub->connection)
            return 1;
        CommMsgBody empty;
        sub->connection->post(COMMAPPSUBFACTORY_REQUEST, empty);
        return 0;
    }
    return 2;
}
