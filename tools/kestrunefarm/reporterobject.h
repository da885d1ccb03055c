#ifndef tools_kestrunefarm_reporterobject_h_included
#define tools_kestrunefarm_reporterobject_h_included

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rovazuz2a/commsrvconn.h"
#include "rovazuz2a/commsrvobject.h"

// What the farm's reporter does, from section [reporter] of the farm's settings file: "record"
// names the file each report is appended to (number and body bytes in hexadecimal, one line each,
// mode 0600).
struct ReporterScript
{
    static constexpr const char* sectionName = "reporter";

    // PError when the file can't be read or an entry is not known. A file without the section
    // gives a script that records nothing.
    static ReporterScript load(const char* path);

    std::string recordFile;
};

// The server object "reporter": takes the one-way reports of a logged-in client ("CLI.bumpkin",
// behind the log-in guards) and of any client ("CLI.bumpkin_null", behind the NULL guard),
// records each and answers nothing. The log names the numbers only: the bodies are the fair-play
// monitor's. Lives on its local thread.
class ReporterServerObject : public CommServerObject
{
public:
    static constexpr const char* objectName = "reporter";
    static constexpr const char* connectionType = "CLI.bumpkin";
    static constexpr const char* nullConnectionType = "CLI.bumpkin_null";

    // What runs on the object's thread after each report was recorded (may be empty): its number.
    using ReportHook = std::function<void(uint32_t)>;

    // logInGuards is not owned and outlives the object; serving (may be empty) runs on the
    // object's thread each time the object is connected.
    ReporterServerObject(_CommInterface& inter, const ReporterScript& script, CommServerGuardFactory& logInGuards,
                         std::function<void()> serving, ReportHook reported);

    void init(CommMsgBody& initMsg) override;
    void processMessage(_CommMsg& msg) override;

private:
    class Connection;
    class ConnectionFactory : public CommServerConnectionFactory
    {
    public:
        ConnectionFactory(CommServerGuardFactory& guards, ReporterServerObject& object_, const char* kind_)
            : CommServerConnectionFactory(guards), object(object_), kind(kind_)
        {
        }
        std::unique_ptr<CommServerConnection> createConnection() override;

    private:
        ReporterServerObject& object;
        const char* kind;
    };
    void record(const char* kind, uint32_t msgId, const CommMsgBody& body);

    ReporterScript script;
    ConnectionFactory connectionFactory;
    ConnectionFactory nullConnectionFactory;
    CommServerConnectionPool pool;
    std::function<void()> serving;
    ReportHook reported;
};

// Made once per farm; the log-in guards are not owned and outlive every object.
class ReporterServerObjectFactory : public CommServerObjectFactory
{
public:
    ReporterServerObjectFactory(ReporterScript script_, CommServerGuardFactory& logInGuards_,
                                std::function<void()> serving_, ReporterServerObject::ReportHook reported_ = {})
        : script(std::move(script_)), logInGuards(logInGuards_), serving(std::move(serving_)),
          reported(std::move(reported_))
    {
    }

    std::unique_ptr<CommServerObject> createCommServerObject(_CommInterface& inter) override
    {
        return std::make_unique<ReporterServerObject>(inter, script, logInGuards, serving, reported);
    }

private:
    ReporterScript script;
    CommServerGuardFactory& logInGuards;
    std::function<void()> serving;
    ReporterServerObject::ReportHook reported;
};

#endif
