#include "rovazuz2a/commmonitorlogger.h"

#include <algorithm>
#include <optional>
#include <string>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"
#include "platform/sysinfo/preferencestore.h"
#include "rovazuz2a/commguardpwd.h"

namespace
{
constexpr const char* settingsDomain = "monitorlogger";

void applyGuardSettings(CommClientPlainTextPasswordGuardFactory& factory)
{
    const std::optional<std::string> user = sysinfo::readPreferenceValue("user", settingsDomain);
    std::optional<std::string> password = sysinfo::readPreferenceValue("password", settingsDomain);
    if (user && !user->empty())
        factory.setAuth(user->c_str(), password ? password->c_str() : "");
    else if (factory.isAuthSet())
        factory.resetAuth();
    if (password)
        std::fill(password->begin(), password->end(), '\0');
}
}

void CommMonitorLoggerConn::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    PASSERT(owner);
    if (msgId != CommMonitorLoggerObject::msgServiceHello) {
        owner->processMessage(msgId, body);
        return;
    }
    const char* text;
    CommMsgParser(body).parseString(text);
    if (owner->answersHello()) {
        CommMsgBody answer;
        answer.composeString(owner->getName());
        post(CommMonitorLoggerObject::msgHelloAnswer, answer);
    }
    owner->onServiceHello();
}

void CommMonitorLoggerConn::connected()
{
    CommMsgBody hello;
    hello.composeString(CommMonitorLoggerObject::helloText);
    post(CommMonitorLoggerObject::msgHello, hello);
}

bool CommMonitorLoggerConn::closedOrDisconnected(int errCode, const char* errMsg)
{
    PLog("connection closed: %d '%s'", errCode, errMsg);
    return CommClientConnection::closedOrDisconnected(errCode, errMsg);
}

CommClientPlainTextPasswordGuardFactory& CommMonitorLoggerObject::guardFactory()
{
    static CommClientPlainTextPasswordGuardFactory factory;
    static const bool loaded = (applyGuardSettings(factory), true);
    (void)loaded;
    return factory;
}

void CommMonitorLoggerObject::loadGuardSettings()
{
    applyGuardSettings(guardFactory());
}

CommMonitorLoggerObject::~CommMonitorLoggerObject()
{
    if (pool && conn && conn->isRegistered())
        pool->disconnect(*conn);
    pool = nullptr;
}

void CommMonitorLoggerObject::createConnection()
{
    conn = std::make_unique<CommMonitorLoggerConn>(guardFactory());
}

void CommMonitorLoggerObject::init(CommClientConnectionPool& pool_, const char* server, const char* name_,
                                   bool answerHello_)
{
    createConnection();
    PASSERT(conn);
    conn->owner = this;
    pool_.connect(*conn, server, serviceObject, connectionType);
    name.assign(name_);
    pool = &pool_;
    answerHello = answerHello_;
}

void CommMonitorLoggerObject::addRecordItem(CommMsgBody& record, const char* key, const char* value) const
{
    if (record._size() == 0)
        record.composeString(name.c_str());
    composeRecordItem(record, 1, key, value);
}

void CommMonitorLoggerObject::composeRecordItem(CommMsgBody& record, int32_t kind, const char* key,
                                                const char* value)
{
    record.composeUINT32(static_cast<uint32_t>(kind)).composeString(key).composeString(value);
}

void CommMonitorLoggerObject::sendRecord(CommMsgBody& record)
{
    composeRecordItem(record, 0, "", "");
    post(msgRecord, record);
}

void CommMonitorLoggerObject::post(uint32_t msgId, CommMsgBody& body)
{
    PASSERT(conn);
    conn->post(msgId, body);
}

void CommMonitorLoggerObject::processMessage(uint32_t msgId, const CommMsgBody& body)
{
    switch (msgId) {
    case msgNotice: {
        CommMsgParser parser(body);
        uint32_t hasText;
        parser.parseUINT32(hasText);
        if (hasText != 0) {
            const char* text;
            parser.parseString(text);
            PLog("Tarrow: %s", text);
        }
        onServiceNotice();
        return;
    }
    case msgNoticeQuiet:
        onServiceNotice();
        return;
    case msgTimeRequest:
        _answerTime();
        return;
    case msgIgnored:
    case msgIgnoredLast:
        return;
    default:
        PLog("Tarrow: Unknown message #0x%X", msgId);
    }
}

void CommMonitorLoggerObject::_answerTime()
{
    PLocalTime now;
    PLocalTime::now(&now);
    CommMsgBody body;
    body.composeUINT32(0)
        .composeString("")
        .composeString(name.c_str())
        .composeUINT16(static_cast<uint16_t>(now.tm_year + 1900))
        .composeBYTE(static_cast<uint8_t>(now.tm_mon + 1))
        .composeBYTE(static_cast<uint8_t>(now.tm_mday))
        .composeBYTE(static_cast<uint8_t>(now.tm_hour))
        .composeBYTE(static_cast<uint8_t>(now.tm_min))
        .composeBYTE(static_cast<uint8_t>(now.tm_sec))
        .composeBYTE(static_cast<uint8_t>(now.tm_wday));
    post(msgTimeReply, body);
}
