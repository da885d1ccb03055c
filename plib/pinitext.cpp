#include "plib/pinitext.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/pfopen.h"

namespace
{
bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool writeAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = write(fd, p, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

}

int PIniText::intValue(const char* value)
{
    if (*value == 'x')
        return static_cast<int>(strtol(value + 1, nullptr, 16));
    return static_cast<int>(strtol(value, nullptr, 10));
}

int64_t PIniText::int64Value(const char* value)
{
    while (isCSpace(*value))
        ++value;
    bool negative = *value == '-';
    if (negative)
        ++value;
    uint64_t n = 0;
    for (; *value >= '0' && *value <= '9'; ++value)
        n = n * 10 + static_cast<uint64_t>(*value - '0');
    return static_cast<int64_t>(negative ? 0 - n : n);
}

void PIniText::throwLineError(const char* dialect, int lineNo)
{
    PString msg(dialect);
    msg.append(": Error in line #").appendInt(lineNo);
    throw PInternalError(msg.c_str());
}

PIniText::FilePtr PIniText::openFile(const char* path, const char* shownPath, const PStringEncoding* pathEncoding)
{
    FilePtr f(plib_fopen(path, "rt", pathEncoding));
    if (!f) {
        PString msg("Unable to open ini file '");
        msg.append(shownPath).appendChar('\'');
        throw PInternalError(msg.c_str());
    }
    return f;
}

void PIniText::throwWriteOpenError(const char* path)
{
    PString msg("Unable to open ini file '");
    msg.append(path).append("' for writing");
    throw PInternalError(msg.c_str());
}

void PIniText::writeFile(const char* path, const char* fsPath, const void* data, size_t n)
{
    struct stat old;
    bool exists = stat(fsPath, &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throwWriteOpenError(path);

    PString tmpPath(fsPath);
    tmpPath.append(".XXXXXX");
    int fd = mkostemp(tmpPath.p, O_CLOEXEC);
    if (fd < 0)
        throwWriteOpenError(path);

    bool ok = (!exists || fchmod(fd, old.st_mode & 07777) == 0) && writeAll(fd, data, n) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmpPath.c_str(), fsPath) == 0)
        return;
    if (ok)
        err = errno;
    unlink(tmpPath.c_str());
    PString msg("Unable to write ini file '");
    msg.append(path).appendChar('\'');
    throw PSystemError(msg.c_str(), err);
}

void PIniText::appendSection(PString& out, const char* name, const std::vector<PNameValue>& items)
{
    out.appendChar('[').append(name).append("]\n");
    for (const PNameValue& nv : items)
        out.append(nv.name).appendChar('=').append(nv.value).appendChar('\n');
    out.appendChar('\n');
}

PIniText::Line::Line(const char* text)
    : begin(PString::ltrim(text)), end(PString::rtrim(begin))
{
}

bool PIniText::Line::isComment() const
{
    return begin == end || *begin == '#' || *begin == ';';
}

bool PIniText::Line::isSection() const
{
    return length() >= 2 && *begin == '[' && end[-1] == ']';
}

const char* PIniText::Line::findEquals() const
{
    return static_cast<const char*>(memchr(begin, '=', length()));
}
