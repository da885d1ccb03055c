#ifndef plib_plog_h_included
#define plib_plog_h_included

#include <cstdarg>

#include "plib/perror.h"
#include "plib/plogfile.h"

// The process log: one PLogFile shared by every thread. Each entry point holds the process-wide
// recursive log mutex for its whole work (so lines never interleave, and an entry point may be
// called again from under it) and does nothing while no log is installed.

// Installs log as the process log (the log system owns it from now on, replacing any earlier
// one): creates the log mutex, redirects stderr (flagStderr), installs the error callback
// (flagErrorCallback) and writes the start-up lines.
void PLogInit(PLogFile* log);
void PLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PLogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// The extra prefix comes after the flag prefixes.
void PLogPrefixedV(const char* prefix, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// With flagStderr the line also goes to stderr, after a date stamp.
void PLogAndEcho(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PLogRaw(const char* text);
void PLogSetFlags(uint32_t mask, uint32_t values);
// Starts the next dated file; false without a process log or for a log that is not dated.
bool PLogNewFile();
// Changes to the file of a new day when one is due, without writing a stamp otherwise.
void PLogCheckTime();
bool PLogIsOpen();
// The process log's path ("" when none); valid while the log stays installed.
const char* PLogFileName();
void PLogAddListener(PLogListener* listener);
// Destroys the process log; later lines are dropped. The mutex stays.
void PLogDestroy();

// Logs every error raised in the process as "PError( '%s' )".
class _PLogErrorCallback : public PError::Callback
{
public:
    void report(const char* message) override;
};

#endif
