#ifndef gui_clearhistoryfolderthread_h_included
#define gui_clearhistoryfolderthread_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "plib/pthread.h"

// Deletes the files of one history folder whose names ("HH" or "TS", then the date as yyyymmdd)
// date from before the days to keep, on a thread of its own. Created, started and forgotten: when
// its pass ends it hands itself to the application module's main loop, which deletes it. Touches
// only its own fields, the file system and the log.
class ClearHistoryFolderThread : public PThread
{
public:
    // The reference time: the lobby time in seconds (UTC); all ones means none is known yet.
    static constexpr uint32_t noReferenceTime = UINT32_MAX;

    // folder ends with "/". Starts the thread at once.
    ClearHistoryFolderThread(const PString& folder, uint32_t referenceTime, int32_t days, const char* prefix);
    ~ClearHistoryFolderThread() override;

    // The pass, then the self-disposal through AppModule::postAsyncDelete.
    void run() override;

    // The prefix and the local calendar date of (referenceTime - days x 86400 s), computed in 32 bits;
    // the date parts are 0 when the time cannot be converted.
    static PString cutoffName(const char* prefix, uint32_t referenceTime, int32_t days);

protected:
    // For a derived class that starts the thread when it is complete.
    struct DeferStart
    {
    };
    ClearHistoryFolderThread(const PString& folder, uint32_t referenceTime, int32_t days, const char* prefix,
                             DeferStart);
    // The cleaning pass; a PError or anything else thrown ends it (logged by run).
    virtual void clean();

private:
    PString folder;
    uint32_t referenceTime;
    int32_t days;
    PString prefix;
    PString lowerBound; // the prefix and 20010101
};

#endif
