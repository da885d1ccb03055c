#include "plib/plogfile.h"

#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "plib/pfopen.h"
#include "plib/pstringencoding.h"

namespace
{
bool sameDay(const tm& a, const tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The start of a stamp line for the day of t: "[YYYY/MM/DD ".
PString dayStampPrefix(const tm& t)
{
    return formatString("[%04d/%02d/%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

int threadNumber()
{
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pthread_self())));
}
}

PLogFile::PLogFile(const char* path_, uint32_t flags_, const PStringEncoding* pathEncoding)
    : flags(flags_), path(path_), nameEncoding(pathEncoding ? pathEncoding->clone() : nullptr)
{
    if (!path_)
        return;
    PLocalTime::now(&fileDate);
    _openAtStart();
}

PLogFile::~PLogFile()
{
    if (file)
        fclose(file);
    for (PLogListener* listener : listeners)
        listener->logClosing(*this);
}

PString PLogFile::_datedName() const
{
    PString name(path);
    name.appendChar('.');
    if (sequence) {
        name.appendInt(sequence);
        name.appendChar('.');
    }
    name.append(formatString("%04d%02d%02d", fileDate.tm_year + 1900, fileDate.tm_mon + 1, fileDate.tm_mday));
    return name;
}

PString PLogFile::_generationName(const char* suffix) const
{
    PString name(path);
    name.append(suffix);
    return name;
}

PString PLogFile::_fileSystemName(const PString& name) const
{
    if (!nameEncoding)
        return name;
    PString converted;
    if (!plib_pathToFileSystem(converted, name.c_str(), nameEncoding.get()))
        converted.clear();
    return converted;
}

void PLogFile::_open(const char* name, const char* mode)
{
    if (!path.isEmpty())
        file = plib_fopen(name, mode, nameEncoding.get());
}

void PLogFile::_openAtStart()
{
    if (flags & flagDated) {
        _open(_datedName().c_str(), "a");
    }
    else if (flags & flagGenerations) {
        // Keep appending to today's ".0" file; a file of another day becomes the ".1" file.
        PString current = _generationName(".0");
        PString today = dayStampPrefix(fileDate);
        char head[12];
        bool keep = false;
        if (FILE* f = plib_fopen(current.c_str(), "r", nameEncoding.get())) {
            keep = fread(head, 1, sizeof(head), f) == sizeof(head) && memcmp(head, today.c_str(), sizeof(head)) == 0;
            fclose(f);
        }
        if (keep)
            _open(current.c_str(), "a");
        else
            _openNewGeneration();
    }
    else if (flags & flagRotateStart) {
        _openNewGeneration();
    }
    else {
        _open(path.c_str(), "a");
    }
}

void PLogFile::_rotate()
{
    // rename replaces the old ".1" file in one step; with no ".0" file the ".1" file stays.
    PString current = _fileSystemName(_generationName(".0"));
    PString older = _fileSystemName(_generationName(".1"));
    if (!current.isEmpty() && !older.isEmpty())
        rename(current.c_str(), older.c_str());
}

void PLogFile::_openNewGeneration()
{
    _rotate();
    // Emptied, then written in append mode: another process logging to the same file (a second copy
    // of the program that ends at once) never has its lines overwritten by this one.
    const PString current = _generationName(".0");
    _open(current.c_str(), "w");
    if (file) {
        fclose(file);
        file = nullptr;
    }
    _open(current.c_str(), "a");
}

void PLogFile::_write(const char* text)
{
    if (file)
        fputs(text, file);
    if (flags & flagStdout)
        fputs(text, stdout);
}

void PLogFile::_flush()
{
    if (file && !(flags & flagNoFlush))
        fflush(file);
}

void PLogFile::_writeStamp(const tm& t)
{
    char line[64];
    snprintf(line, sizeof(line), "[%04d/%02d/%02d %02d:%02d:%02d]\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    _write(line);
}

void PLogFile::_fileChanged()
{
    if (!(flags & flagPid)) {
        char line[32];
        snprintf(line, sizeof(line), "PID=%d\n", static_cast<int>(getpid()));
        _write(line);
    }
    notifyFileOpened();
}

void PLogFile::notifyFileOpened()
{
    for (PLogListener* listener : listeners)
        listener->fileOpened(*this);
}

PLocalTime PLogFile::_checkTime(bool forceStamp)
{
    PLocalTime now;
    PLocalTime::now(&now);
    if (PLocalTime::compare(now, lastStamp) == 0)
        return now;

    bool changed = false;
    if (file && !sameDay(now, fileDate)) {
        if (flags & flagDated) {
            fclose(file);
            sequence = 0;
            fileDate = now;
            _open(_datedName().c_str(), "a");
            changed = true;
        }
        else if (flags & flagGenerations) {
            fclose(file);
            fileDate = now;
            _openNewGeneration();
            changed = true;
        }
    }
    if (!forceStamp && !changed)
        return now;

    _writeStamp(now);
    if (changed)
        _fileChanged();
    _flush();
    lastStamp = now;
    return now;
}

void PLogFile::_print(const char* prefix, const char* format, va_list args)
{
    PLocalTime now = _checkTime(true);

    char head[1024];
    int n = 0;
    if (flags & flagTime)
        n += snprintf(head + n, sizeof(head) - n, "%02d:%02d:%02d ", now.tm_hour, now.tm_min, now.tm_sec);
    if (flags & flagPid)
        n += snprintf(head + n, sizeof(head) - n, "PID=%d ", static_cast<int>(getpid()));
    if (flags & flagThreadId)
        n += snprintf(head + n, sizeof(head) - n, "THREADID=%d ", threadNumber());
    head[n] = 0;

    const char* extra = prefix && strlen(prefix) + n <= sizeof(head) - 1 ? prefix : "";
    if (file) {
        va_list copy;
        va_copy(copy, args);
        fputs(head, file);
        fputs(extra, file);
        vfprintf(file, format, copy);
        fputc('\n', file);
        va_end(copy);
    }
    if (flags & flagStdout) {
        fputs(head, stdout);
        fputs(extra, stdout);
        vfprintf(stdout, format, args);
        fputc('\n', stdout);
    }
    _flush();
}

void PLogFile::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    _print(nullptr, format, args);
    va_end(args);
}

void PLogFile::writeRaw(const char* text)
{
    if (!text)
        return;
    _write(text);
    _flush();
}

bool PLogFile::newFile()
{
    if (!(flags & flagDated))
        return false;
    if (file)
        fclose(file);
    PLocalTime now;
    PLocalTime::now(&now);
    if (sameDay(now, fileDate)) {
        ++sequence;
    }
    else {
        sequence = 0;
        fileDate = now;
    }
    _open(_datedName().c_str(), "a");
    _writeStamp(now);
    _fileChanged();
    _flush();
    lastStamp = now;
    return true;
}

void PLogFile::setFlags(uint32_t mask, uint32_t values)
{
    const uint32_t changeable = flagStdout | flagPid | flagThreadId | flagNoFlush;
    flags = (flags & ~(mask & changeable)) | (mask & values & changeable);
}

void PLogFile::addListener(PLogListener* listener)
{
    listeners.push_back(listener);
}
