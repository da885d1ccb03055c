#include <ctime>

#include "gui/tournregisterqueue.h"
#include "plib/commsrvtime.h"

AppModule::TournRegisterQueue* AppModule::newTournRegisterQueue(AppModule& module)
{
    return new TournRegisterQueue(module);
}

void AppModule::TournRegisterQueueDeleter::operator()(TournRegisterQueue* queue) const
{
    delete queue;
}

uint32_t AppModule::getLobbyTimeSeconds() const
{
    CommSrvTime time;
    getLobbyServerTime(time);
    if (time._year == 0)
        return noLobbyTime;
    tm fields = {};
    fields.tm_year = time._year - 1900;
    fields.tm_mon = time._month - 1;
    fields.tm_mday = time._day;
    fields.tm_hour = time._hour;
    fields.tm_min = time._minute;
    fields.tm_sec = time._second;
    // The lobby server's clock counted as seconds, the way its start times are.
    return static_cast<uint32_t>(timegm(&fields));
}
