#ifndef plib_plogfile_h_included
#define plib_plogfile_h_included

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "plib/pstring.h"
#include "plib/ptime.h"

class PLogFile;
class PStringEncoding;

// Told when a log opens a new file and when the log object goes away. Not owned by the log.
class PLogListener
{
public:
    virtual ~PLogListener() = default;
    virtual void fileOpened(PLogFile& log) = 0;
    virtual void logClosing(PLogFile& log) = 0;
};

// A plain-text log file: a stamp line "[YYYY/MM/DD hh:mm:ss]" whenever the second changes, then
// the lines of that second, each optionally prefixed by time, process id and thread id. Files
// change daily, by dated name or by ".0"/".1" generations. Not locked by itself: the process log
// is serialised by the PLog entry points (plib/plog.h), private logs by their owners.
class PLogFile
{
public:
    enum : uint32_t
    {
        flagStdout = 0x001,      // also write every line to standard output
        flagPid = 0x002,         // prefix "PID=%d " (no separate "PID=%d" line)
        flagThreadId = 0x004,    // prefix "THREADID=%d "
        flagRotateStart = 0x008, // at construction, rotate and start the ".0" file empty
        flagDated = 0x010,       // the path, ".", [sequence, "."], "YYYYMMDD"; new file each day
        flagErrorCallback = 0x040, // PLogInit logs every PError raised
        flagStderr = 0x080,      // PLogInit redirects stderr to the path + ".stderr"
        flagGenerations = 0x100, // the path + ".0" for today, + ".1" for the previous day
        flagNoFlush = 0x200,     // do not flush after each line
        flagTime = 0x400,        // prefix "hh:mm:ss "
    };

    // A null path opens nothing. A file that cannot be opened leaves the log without a file:
    // lines then only go to standard output (flagStdout), and no daily change happens.
    // pathEncoding, when given, is the path's text encoding; the log keeps its own copy.
    PLogFile(const char* path, uint32_t flags, const PStringEncoding* pathEncoding = nullptr);
    ~PLogFile();
    PLogFile(const PLogFile&) = delete;
    PLogFile& operator=(const PLogFile&) = delete;

    // One line: the flag prefixes, then prefix (may be null; left out when it would make the
    // prefixes longer than 1023 characters), then the formatted text.
    void _print(const char* prefix, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text unchanged: no stamp, prefix or newline.
    void writeRaw(const char* text);
    // Dated logs only: the next file of the day (or the first of a new day); false otherwise.
    bool newFile();
    // Changes only the bits flagStdout, flagPid, flagThreadId and flagNoFlush.
    void setFlags(uint32_t mask, uint32_t values);
    void addListener(PLogListener* listener);
    // Tells every listener that a file was opened.
    void notifyFileOpened();
    // Changes to the file of a new day when one is due; a stamp line is written only when forced
    // (or with a change of file). Returns the current local time.
    PLocalTime _checkTime(bool forceStamp);

    uint32_t getFlags() const { return flags; }
    const char* getPath() const { return path.c_str(); }
    const PStringEncoding* getNameEncoding() const { return nameEncoding.get(); }
    bool isOpen() const { return file != nullptr; }

private:
    PString _datedName() const;
    PString _generationName(const char* suffix) const;
    PString _fileSystemName(const PString& name) const;
    void _open(const char* name, const char* mode);
    void _openAtStart();
    void _rotate();
    void _openNewGeneration();
    void _write(const char* text);
    void _flush();
    void _writeStamp(const tm& t);
    void _fileChanged();

    std::vector<PLogListener*> listeners;
    FILE* file = nullptr;
    uint32_t flags;
    int sequence = 0;
    PLocalTime lastStamp;
    PString path;
    std::unique_ptr<PStringEncoding> nameEncoding;
    PLocalTime fileDate;
};

#endif
