#ifndef rovazuz2a_commtmclientoptions_h_included
#define rovazuz2a_commtmclientoptions_h_included

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "plib/pstring.h"

struct CommClientTrafficLog;

// The naming every outgoing-link manager shares: "<class>:<name>" once named, the class alone before.
void commClientManagerSetName(PString& fullName, PString& shortName, const char* className, const char* name);
const char* commClientManagerName(const PString& fullName, const char* className);

// "host:port"; without a ':' the owner logs the mistake and keeps what it had.
void commClientSetHttpsProxy(const char* owner, const char* value, PString& host, int32_t& port);
// Only the first log file counts; false for a later one, which is an option nobody handles.
bool commClientOpenTrafficLog(std::unique_ptr<CommClientTrafficLog>& log, const char* value);
// "serverencryption": up to ten hexadecimal words separated by commas; the words missing from the
// text keep what they had.
void commScanServerEncryption(const char* value, uint32_t (&words)[10]);

// The options both kinds of outgoing-link manager take alike, applied to the record of options
// they hand their threads. Settings needs the fields the rows name.
template <class Settings>
class CommClientOptions
{
public:
    CommClientOptions(const char* owner_, Settings& settings_, PString& threadPriority_,
                      std::unique_ptr<CommClientTrafficLog>& trafficLog_)
        : owner(owner_), settings(settings_), threadPriority(threadPriority_), trafficLog(trafficLog_)
    {
    }

    // False: not one of these, or one to pass on to the manager's base.
    bool apply(const char* name, const char* value)
    {
        for (const Row& row : rows) {
            if (strcmp(row.name, name) == 0)
                return row.apply(*this, value);
        }
        return false;
    }

private:
    struct Row
    {
        const char* name;
        bool (*apply)(CommClientOptions& o, const char* value);
    };

    template <int32_t Settings::*field>
    static bool setNumber(CommClientOptions& o, const char* value)
    {
        o.settings.*field = atoi(value);
        return true;
    }

    template <bool Settings::*field>
    static bool setFlag(CommClientOptions& o, const char* value)
    {
        o.settings.*field = atoi(value) != 0;
        return true;
    }

    static bool setHttpsProxy(CommClientOptions& o, const char* value)
    {
        commClientSetHttpsProxy(o.owner, value, o.settings.httpsProxyHost, o.settings.httpsProxyPort);
        return true;
    }

    static bool setThreadPriority(CommClientOptions& o, const char* value)
    {
        o.threadPriority.assign(value);
        return true;
    }

    static bool setTcpBuffer(CommClientOptions& o, const char* value)
    {
        o.settings.tcpBufferRcv = o.settings.tcpBufferSnd = atoi(value);
        return true;
    }

    static bool setLogFile(CommClientOptions& o, const char* value)
    {
        return commClientOpenTrafficLog(o.trafficLog, value);
    }

    static constexpr Row rows[] = {
        {"httpsproxy", &setHttpsProxy},
        {"freezereconnect", &setNumber<&Settings::freezeReconnect>},
        {"tcpconnect", &setNumber<&Settings::tcpConnect>},
        {"sslconnect", &setNumber<&Settings::sslConnect>},
        {"threadpriority", &setThreadPriority},
        {"tcpnodelay", &setFlag<&Settings::tcpNoDelay>},
        {"tcpbuffer", &setTcpBuffer},
        {"tcpbufferrcv", &setNumber<&Settings::tcpBufferRcv>},
        {"tcpbuffersnd", &setNumber<&Settings::tcpBufferSnd>},
        {"framesize", &setNumber<&Settings::frameSize>},
        {"compressbits", &setNumber<&Settings::compressBits>},
        {"logfile", &setLogFile},
        {"clientencryption", &setFlag<&Settings::clientEncryption>},
    };

    const char* owner;
    Settings& settings;
    PString& threadPriority;
    std::unique_ptr<CommClientTrafficLog>& trafficLog;
};

#endif
