#include <algorithm>
#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "rovazuz2a/commappfactory.h"

namespace
{
// The log file of a child: the type's log folder (a separator added) or the executable folder.
PString childLogFile(const PString& folder, const PString& exeFolder, const char* stem)
{
    PString path;
    if (!folder.isEmpty()) {
        path.assign(folder.c_str());
        const char last = folder.c_str()[folder.length() - 1];
        if (last != '/' && last != '\\')
            path.append("/");
    } else {
        path.assign(exeFolder.c_str());
    }
    path.append(stem);
    return path;
}

PString hexText(const CommMsgBody& body)
{
    static const char digits[] = "0123456789ABCDEF";
    PString text;
    const uint8_t* p = body._readPtr();
    for (size_t i = 0; i < body._size(); ++i) {
        text.appendChar(digits[p[i] >> 4]);
        text.appendChar(digits[p[i] & 0x0F]);
    }
    return text;
}
}

std::unique_ptr<PProcess> CommFactoryServerBase::startProcess(const char* name, const char* executable,
                                                              const char* logFile, const char* firstArgument,
                                                              const CommMsgBody& startupBody)
{
    auto process = std::make_unique<PProcess>();
    PString path(exeFolder.c_str());
    path.append(executable);
    PProcess::setEnv(startupVariable, hexText(startupBody).c_str());
    const char* args[] = {firstArgument, name, logFile, "0", startupVariable};
    PLog("CommFactoryServerBase: starting process '%s'( '%s' '%s' '%s' '%s' )", path.c_str(), firstArgument, name,
         logFile, "0");
    process->start(path.c_str(), 5, args);
    PLog("CommFactoryServerBase: process started");
    return process;
}

void CommFactoryServerBase::_pooledCreate(const _CommFactoryObjectType& type, const char* typeName,
                                          const char* objectName, const CommMsgBody& initBody)
{
    for (const auto& sub : subFactories) {
        if (sub->obsolete || sub->state != 0 || static_cast<int32_t>(sub->objects.size()) >= sub->maxObjects ||
            strcmp(sub->typeName.c_str(), typeName) != 0)
            continue;
        PLog("CommFactoryServerBase::createObject: requesting creation of object '%s'", objectName);
        _writePrivateLog("Object %s, log file name: %s", objectName, sub->logFile.c_str());
        auto object = std::make_unique<_CommFactorySubFactoryObject>();
        object->state = 1;
        object->requestId = _nextCounter();
        object->name.assign(objectName);
        object->initBody.copyFrom(initBody);
        if (sub->connection) {
            CommMsgBody body;
            body.composeINT32(static_cast<int32_t>(object->requestId)).composeString(objectName).composeMsgBody(initBody);
            sub->connection->post(COMMAPPSUBFACTORY_CREATE, body);
        }
        sub->objects.push_back(std::move(object));
        return;
    }
    _startSubFactory(type, typeName, objectName, initBody, true);
}

void CommFactoryServerBase::_startSubFactory(const _CommFactoryObjectType& type, const char* typeName,
                                             const char* objectName, const CommMsgBody& initBody, bool pooled)
{
    const uint32_t n = _nextCounter();
    char name[40];
    snprintf(name, sizeof name, "CommAppSubFactory%08X", n);
    PLog("CommFactoryServerBase::createObject: creating subfactory '%s' for object '%s'", name, objectName);
    CommMsgBody startup;
    PString address(ownAddress.c_str());
    address.append(type.addressSuffix.c_str());
    startup.composeString(name).composeString(address.c_str()).composeString(ownObjectName.c_str())
        .composeString(subFactoryConnType);
    PString stem;
    if (pooled) {
        char text[40];
        snprintf(text, sizeof text, "CASF_%08X", n);
        stem.assign(text);
        stem.append(".").append(typeName).append(".log");
    } else {
        stem.assign(objectName);
        stem.append(".log");
    }
    const PString logFile = childLogFile(type.logFolder, exeFolder, stem.c_str());
    const PString& executable = pooled ? type.poolExecutable : type.processExecutable;
    std::unique_ptr<PProcess> process =
        startProcess(name, executable.c_str(), logFile.c_str(), type.addressSuffix.c_str(), startup);

    auto sub = std::make_unique<_CommFactorySubFactory>();
    sub->process = std::move(process);
    sub->typeName.assign(typeName);
    sub->name.assign(name);
    sub->executable.assign(executable.c_str());
    sub->logFile.assign(logFile.c_str());
    sub->addressSuffix.assign(type.addressSuffix.c_str());
    sub->maxObjects = pooled ? pooledMaxObjects : dedicatedMaxObjects;
    _writePrivateLog("Object %s, log file name: %s", objectName, logFile.c_str());
    auto object = std::make_unique<_CommFactorySubFactoryObject>();
    object->name.assign(objectName);
    object->initBody.copyFrom(initBody);
    sub->objects.push_back(std::move(object));
    subFactories.push_back(std::move(sub));
}

_CommFactorySubFactory* CommFactoryServerBase::findSubFactory(const char* name)
{
    for (const auto& sub : subFactories) {
        if (strcmp(sub->name.c_str(), name) == 0)
            return sub.get();
    }
    return nullptr;
}

const char* CommFactoryServerBase::logFileOfConnection(const _CommFactorySubFactoryServerConnection& conn) const
{
    for (const auto& sub : subFactories) {
        if (sub->connection == &conn)
            return sub->logFile.c_str();
    }
    return nullptr;
}

void CommFactoryServerBase::_postCreate(_CommFactorySubFactory& sub, _CommFactorySubFactoryObject& object)
{
    CommMsgBody body;
    body.composeINT32(static_cast<int32_t>(object.requestId)).composeString(object.name.c_str())
        .composeMsgBody(object.initBody);
    sub.connection->post(COMMAPPSUBFACTORY_CREATE, body);
}

void CommFactoryServerBase::processConnectedSubFactory(_CommFactorySubFactoryServerConnection& conn,
                                                       const char* name, const std::vector<PString>& objectNames)
{
    _CommFactorySubFactory* sub = findSubFactory(name);
    PASSERT(sub);
    sub->connection = &conn;
    for (size_t i = sub->objects.size(); i-- > 0;) {
        _CommFactorySubFactoryObject& object = *sub->objects[i];
        const bool announced = std::any_of(objectNames.begin(), objectNames.end(), [&](const PString& n) {
            return strcmp(n.c_str(), object.name.c_str()) == 0;
        });
        if (announced)
            continue;
        switch (object.state) {
        case 0:
        case 1:
            PLog("CommFactoryServerBase::processConnectedSubFactory: requesting creation of object '%s'",
                 object.name.c_str());
            object.requestId = _nextCounter();
            object.state = 1;
            _postCreate(*sub, object);
            break;
        case 2:
            PLog("CommFactoryServerBase::processConnectedSubFactory: object '%s' no longer exists - deleting",
                 object.name.c_str());
            sub->objects.erase(sub->objects.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        default:
            PASSERT(false);
        }
    }
}

void CommFactoryServerBase::_stopIfEmpty(_CommFactorySubFactory& sub)
{
    if (!sub.objects.empty())
        return;
    sub.state = 1;
    if (sub.process)
        sub.process->terminate();
}

void CommFactoryServerBase::processSubFactoryCreateReply(_CommFactorySubFactoryServerConnection& conn,
                                                         uint32_t requestId, int16_t errorCode)
{
    auto sub = std::find_if(subFactories.begin(), subFactories.end(), [&](const auto& s) { return s->connection == &conn; });
    if (sub == subFactories.end()) {
        PLog("CommFactoryServerBase::processSubFactoryCreateReply: factory not found for connection");
        return;
    }
    auto& objects = (*sub)->objects;
    auto object = std::find_if(objects.begin(), objects.end(), [&](const auto& o) { return o->requestId == requestId; });
    if (object == objects.end()) {
        PLog("CommFactoryServerBase::processSubFactoryCreateReply: reqId not found");
        return;
    }
    if ((*object)->state != 1) {
        PLog("CommFactoryServerBase::processSubFactoryCreateReply: unexpected state=%d", (*object)->state);
        return;
    }
    if (errorCode == 0) {
        PLog("CommFactoryServerBase::processSubFactoryCreateReply: object '%s' created", (*object)->name.c_str());
        (*object)->state = 2;
        return;
    }
    PLog("CommFactoryServerBase::processSubFactoryCreateReply: error creating object '%s'", (*object)->name.c_str());
    objects.erase(object);
    _stopIfEmpty(**sub);
}

void CommFactoryServerBase::processSubFactoryObjectDead(_CommFactorySubFactoryServerConnection& conn,
                                                        const char* name, const char* objectName)
{
    _CommFactorySubFactory* sub = findSubFactory(name);
    PASSERT(sub);
    PASSERT(sub->connection == &conn);
    auto object = std::find_if(sub->objects.begin(), sub->objects.end(),
                               [&](const auto& o) { return strcmp(o->name.c_str(), objectName) == 0; });
    if (object == sub->objects.end()) {
        PLog("CommFactoryServerBase::processSubFactoryObjectDead: object '%s' not found", objectName);
        return;
    }
    PLog("CommFactoryServerBase::processSubFactoryObjectDead: deleting object '%s'", objectName);
    sub->objects.erase(object);
    _stopIfEmpty(*sub);
}

void CommFactoryServerBase::processSubFactoryDisconnected(_CommFactorySubFactoryServerConnection& conn)
{
    PLog("CommFactoryServerBase::processSubFactoryDisconnected: connId=%x", conn.thisId());
    auto found = std::find_if(subFactories.begin(), subFactories.end(),
                              [&](const auto& s) { return s->connection == &conn; });
    if (found == subFactories.end())
        return;
    _CommFactorySubFactory& sub = **found;
    if (sub.state == 0 || sub.state == 1)
        PLog("CommFactoryServerBase::processSubFactoryDisconnected: object '%s/%s' killed, state = %d",
             sub.name.c_str(), sub.executable.c_str(), sub.state);
    else
        PLog("CommFactoryServerBase::processSubFactoryDisconnected: ERROR: unexpected object state %d '%s/%s'",
             sub.state, sub.name.c_str(), sub.executable.c_str());
    sub.connection = nullptr;
    // Not signalled; reaped by the timer once it ends, so that no zombie stays behind.
    if (sub.process)
        departed.push_back(std::move(sub.process));
    subFactories.erase(found);
}

void CommFactoryServerBase::_reapDeparted()
{
    departed.erase(std::remove_if(departed.begin(), departed.end(), [](const auto& p) { return p->reapIfEnded(); }),
                   departed.end());
}

// Dispatchers

void CommFactoryServerBase::addDispatcher(const char* executable, const char* fileArgument, const char* logName,
                                          const char* name, uint32_t timeoutMs)
{
    PLock lock(mutex);
    auto dispatcher = std::make_unique<_CommFactoryDispatcher>();
    dispatcher->executable.assign(executable);
    dispatcher->fileArgument.assign(fileArgument);
    dispatcher->logName.assign(logName);
    dispatcher->name.assign(name);
    dispatcher->timeoutMs = timeoutMs;
    dispatchers.push_back(std::move(dispatcher));
    _startDispatcher(*dispatchers.back());
}

void CommFactoryServerBase::_startDispatcher(_CommFactoryDispatcher& dispatcher)
{
    dispatcher.process = std::make_unique<PProcess>();
    PString path(exeFolder.c_str());
    path.append(dispatcher.executable.c_str());
    PString logPath(exeFolder.c_str());
    logPath.append(dispatcher.logName.c_str());
    PString filePath(exeFolder.c_str());
    filePath.append(dispatcher.fileArgument.c_str());
    PLog("CommFactoryServerBase: starting dispatcher '%s'( '%s', '%s', '%s', '%s' )", dispatcher.executable.c_str(),
         "-debug", "-logfile", logPath.c_str(), filePath.c_str());
    const char* args[] = {"-debug", "-logfile", logPath.c_str(), filePath.c_str()};
    dispatcher.process->start(path.c_str(), 4, args);
    PLog("CommFactoryServerBase: dispatcher process started");
    dispatcher.lastKeepAlive = getSystemTicksMs();
}

void CommFactoryServerBase::keepAlive(const char* name)
{
    const uint32_t now = getSystemTicksMs();
    for (const auto& dispatcher : dispatchers) {
        if (strcmp(dispatcher->name.c_str(), name) == 0)
            dispatcher->lastKeepAlive = now;
    }
}

void CommFactoryServerBase::_restartDispatcher(int i)
{
    _CommFactoryDispatcher& dispatcher = *dispatchers[i];
    PLog("Dispatcher #%d hanged", i);
    PLog("Dispatcher #%d hanged - terminating...", i);
    // A dispatcher whose start failed, or that ended and was reaped, has no process to stop.
    if (dispatcher.process && dispatcher.process->id() != 0) {
        dispatcher.process->kill();
        PLog("Waiting for dispatcher termination...");
        dispatcher.process->wait();
        PLog("Dispatcher #%d terminated.", i);
    }
    dispatcher.process.reset();
    PLog("Restarting dispatcher #%d...", i);
    _startDispatcher(dispatcher);
}

void CommFactoryServerBase::timer()
{
    _reapDeparted();
    const uint32_t now = getSystemTicksMs();
    for (size_t i = 0; i < dispatchers.size(); ++i) {
        _CommFactoryDispatcher& dispatcher = *dispatchers[i];
        if (dispatcher.process)
            dispatcher.process->reapIfEnded();
        if (dispatcher.timeoutMs == 0)
            continue;
        const uint32_t diff = now - dispatcher.lastKeepAlive;
        if (diff >= keepAliveLogMs)
            PLog("CommFactoryServerBase::timer(): now=%08X lastKeepAlive=%08X diff=%d", now, dispatcher.lastKeepAlive,
                 static_cast<int>(diff));
        if (diff > dispatcher.timeoutMs) {
            PLog("CommFactoryServerBase::timer(): now=%08X lastKeepAlive=%08X diff=%d", now, dispatcher.lastKeepAlive,
                 static_cast<int>(diff));
            _restartDispatcher(static_cast<int>(i));
        }
    }
}

void CommFactoryServerBase::killAll()
{
    for (const auto& sub : subFactories) {
        sub->state = 1;
        if (sub->process)
            sub->process->terminate();
    }
    for (size_t i = 0; i < dispatchers.size(); ++i) {
        PLog("CommFactoryServerBase: killing dispatcher #%d", static_cast<int>(i));
        if (dispatchers[i]->process)
            dispatchers[i]->process->terminate();
    }
}

void CommFactoryServerBase::waitAll()
{
    for (const auto& sub : subFactories) {
        if (!sub->process || sub->process->id() == 0)
            continue;
        PLog("CommFactoryServerBase: waiting for process '%s' termination...", sub->executable.c_str());
        sub->process->wait();
        PLog("CommFactoryServerBase: process '%s' terminated", sub->executable.c_str());
    }
    for (size_t i = 0; i < dispatchers.size(); ++i) {
        PProcess* process = dispatchers[i]->process.get();
        if (!process || process->id() == 0)
            continue;
        PLog("CommFactoryServerBase: waiting for dispatcher #%d termination...", static_cast<int>(i));
        process->wait();
        PLog("CommFactoryServerBase: dispatcher #%d terminated", static_cast<int>(i));
    }
}
