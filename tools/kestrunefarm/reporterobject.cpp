#include "tools/kestrunefarm/reporterobject.h"

#include <string>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "plib/plog.h"
#include "rovazuz2a/commguardnull.h"
#include "rovazuz2a/commmsgtypes.h"
#include "rovazuz2a/commqueue.h"
#include "tools/kestrunefarm/regulatorscript.h"

ReporterScript ReporterScript::load(const char* path)
{
    PIniFile ini;
    ini.load(path);
    ReporterScript script;
    const _PIniSections::Section* section = ini.getSection(sectionName);
    if (!section)
        return script;
    for (const PNameValue& item : section->items) {
        if (PString::compareIgnoreCase(item.name.c_str(), "record") != 0)
            throw PError((std::string("Reporter settings: unknown entry ") + item.name.c_str()).c_str());
        script.recordFile = item.value.c_str();
    }
    return script;
}

// One client's reports: recorded, never answered.
class ReporterServerObject::Connection : public CommServerConnection
{
public:
    Connection(ReporterServerObject& object_, const char* kind_) : object(object_), kind(kind_) {}

    void processMessage(uint32_t msgId, const CommMsgBody& body) override { object.record(kind, msgId, body); }

private:
    ReporterServerObject& object;
    const char* kind;
};

std::unique_ptr<CommServerConnection> ReporterServerObject::ConnectionFactory::createConnection()
{
    return std::make_unique<Connection>(object, kind);
}

void ReporterServerObject::record(const char* kind, uint32_t msgId, const CommMsgBody& body)
{
    PLog("Reporter: %s report %u", kind, msgId);
    try {
        if (!script.recordFile.empty())
            appendRegulatorRecord(script.recordFile, msgId, body);
    } catch (const PError& e) {
        PLog("Reporter: report %u not recorded: %s", msgId, e.message());
    }
    if (reported)
        reported(msgId);
}

ReporterServerObject::ReporterServerObject(_CommInterface& inter_, const ReporterScript& script_,
                                           CommServerGuardFactory& logInGuards, std::function<void()> serving_,
                                           ReportHook reported_)
    : CommServerObject(inter_), script(script_), connectionFactory(logInGuards, *this, connectionType),
      nullConnectionFactory(CommServerNullGuardFactory::instance(), *this, nullConnectionType), pool(inter_),
      serving(std::move(serving_)), reported(std::move(reported_))
{
}

void ReporterServerObject::init(CommMsgBody&)
{
    pool.registerFactory(connectionType, connectionFactory);
    pool.registerFactory(nullConnectionType, nullConnectionFactory);
}

void ReporterServerObject::processMessage(_CommMsg& msg)
{
    const bool physicalConnect = msg.type == _COMM_MSGTYPE_PHYSICAL_CONNECT;
    pool._processMessage(msg);
    if (physicalConnect && serving)
        serving();
}
