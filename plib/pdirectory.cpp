#include "plib/pdirectory.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "plib/perror.h"
#include "plib/pfiletree.h"
#include "plib/pfopen.h"
#include "plib/plog.h"
#include "plib/pstringencoding.h"
#include "plib/ptime.h"
#include "plib/stringroutines.h"

static_assert(sizeof(time_t) == sizeof(int64_t), "file times are 64-bit");

namespace
{
const PStringEncoding& defaultEncoding()
{
    static const PStringEncodingPStringX encoding;
    return encoding;
}

// The file-system form of a text given in the encoding; false for a null or empty text and for
// one that does not decode (dropping the characters that do not would name another file).
bool systemText(const char* text, const PStringEncoding* encoding, PString& out)
{
    return text && *text && plib_pathToFileSystem(out, text, encoding ? encoding : &defaultEncoding());
}

// A file-system name in the encoding: its UTF-16 units appended one by one; without an encoding
// its bytes as they are. False when the name is not UTF-8 and so cannot be named through the encoding.
bool nameFromSystem(const char* name, const PStringEncoding* encoding, PString& out)
{
    out.clear();
    if (!encoding) {
        out.assign(name);
        return true;
    }
    for (const char* pos = name;;) {
        int c = PUtf8::nextChar(pos, nullptr);
        if (c == 0)
            return true;
        if (c < 0 || c > 0x10FFFF)
            return false;
        if (c > 0xFFFF) {
            encoding->append(out, 0xD800 + ((c - 0x10000) >> 10));
            encoding->append(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            encoding->append(out, static_cast<unsigned>(c));
        }
    }
}

// The lower-cased form of a UTF-8 text, to compare names without regard to letter case; false when
// the text is not UTF-8.
bool foldCase(const char* text, PString& out)
{
    out.clear();
    for (const char* pos = text;;) {
        int c = PUtf8::nextChar(pos, nullptr);
        if (c == 0)
            return true;
        if (c < 0)
            return false;
        PUtf8::appendChar(out, c <= 0xFFFF ? PUnicode::toLower(static_cast<uint16_t>(c)) : static_cast<uint32_t>(c));
    }
}

// A filter text in the encoding: nothing for no condition, false when it cannot be read.
bool makeFilter(const char* text, const PStringEncoding* encoding, std::optional<PString>& out)
{
    out.reset();
    if (!text || !*text || strcmp(text, "*") == 0)
        return true;
    PString system;
    PString folded;
    if (!systemText(text, encoding, system) || !foldCase(system.c_str(), folded))
        return false;
    out = std::move(folded);
    return true;
}

int64_t wholeSeconds(const statx_timestamp& t)
{
    // Cut toward zero: a time before 1970 with a fraction is the whole second above it.
    return t.tv_sec < 0 && t.tv_nsec > 0 ? t.tv_sec + 1 : t.tv_sec;
}

// Describes what the name (relative to dirFd) points to; false with errno when it cannot.
bool describe(int dirFd, const char* name, PDirectoryEntry& entry)
{
    struct statx st;
    if (statx(dirFd, name, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    entry.isDirectory = S_ISDIR(st.stx_mode);
    entry.modificationTime = wholeSeconds(st.stx_mtime);
    // Without a recorded birth time the modification time is the oldest time the file system knows.
    entry.creationTime = (st.stx_mask & STATX_BTIME) ? wholeSeconds(st.stx_btime) : entry.modificationTime;
    entry.size = entry.isDirectory ? 0 : st.stx_size;
    return true;
}

bool isMissing(int err)
{
    return err == ENOENT || err == ENOTDIR;
}

bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

bool isFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

PString errorText(int err)
{
    PString text;
    PSystemError::errnoText(text, err);
    return text;
}

void logPairFailure(const char* operation, const char* source, const char* target, int err)
{
    PLog("PDirectory::%s source:[%s] target:[%s] error:[%s]", operation, source, target, errorText(err).c_str());
}

// The file-system forms of a copy's or a move's paths; false when the source does not exist, and
// (logged) when the target does not decode.
bool sourceAndTarget(const char* operation, const char* source, const char* target, const PStringEncoding* encoding,
                     PString& fsSource, PString& fsTarget)
{
    if (!systemText(source, encoding, fsSource) || !exists(fsSource.c_str()))
        return false;
    if (systemText(target, encoding, fsTarget))
        return true;
    logPairFailure(operation, fsSource.c_str(), target ? target : "", EINVAL);
    return false;
}
}

PDirectory::PDirectory(const PStringEncoding* encoding_) : encoding(encoding_)
{
}

PDirectory::~PDirectory()
{
    clear();
}

void PDirectory::clear()
{
    pending.clear();
    current = PDirectoryEntry();
    prefixFilter.reset();
    suffixFilter.reset();
}

bool PDirectory::first(const char* dir)
{
    clear();
    getContents(dir);
    return next();
}

bool PDirectory::firstMatching(const char* dir, const char* prefix, const char* suffix)
{
    clear();
    if (!makeFilter(prefix, encoding, prefixFilter) || !makeFilter(suffix, encoding, suffixFilter)) {
        clear();
        return false;
    }
    getContents(dir);
    return next();
}

bool PDirectory::next()
{
    if (pending.empty())
        return false;
    current = std::move(pending.front());
    pending.pop_front();
    return true;
}

bool PDirectory::_passes(const char* name) const
{
    if (!prefixFilter && !suffixFilter)
        return true;
    PString folded;
    if (!foldCase(name, folded))
        return false;
    return (!prefixFilter || PString::startsWith(folded.c_str(), prefixFilter->c_str(), prefixFilter->length())) &&
           (!suffixFilter || PString::endsWith(folded.c_str(), suffixFilter->c_str(), suffixFilter->length()));
}

void PDirectory::getContents(const char* dir)
{
    PString fsDir;
    if (!systemText(dir, encoding, fsDir))
        return;
    DIR* d = opendir(fsDir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || !_passes(name))
            continue;
        PDirectoryEntry entry;
        if (!describe(dirfd(d), name, entry)) {
            int err = errno;
            if (!isMissing(err)) {
                PString full(fsDir);
                if (!PString::endsWith(full.c_str(), "/", 1))
                    full.appendChar('/');
                full.append(name);
                PLog("PDirectory::getContents file:[%s] error:[%s]", full.c_str(), errorText(err).c_str());
            }
            continue;
        }
        if (nameFromSystem(name, encoding, entry.name))
            pending.push_back(std::move(entry));
    }
    closedir(d);
}

bool PDirectory::file(const char* path)
{
    clear();
    PString fsPath;
    if (!systemText(path, encoding, fsPath))
        return false;
    PDirectoryEntry entry;
    if (!describe(AT_FDCWD, fsPath.c_str(), entry)) {
        int err = errno;
        if (!isMissing(err))
            PLog("PDirectory::file file:[%s] error:[%s]", fsPath.c_str(), errorText(err).c_str());
        return false;
    }
    if (!nameFromSystem(fsPath.c_str(), encoding, entry.name))
        return false;
    current = std::move(entry);
    return true;
}

void PDirectory::getName(PString& out) const
{
    out = current.name;
}

bool PDirectory::isDirectory() const
{
    return _isValid() && current.isDirectory;
}

uint64_t PDirectory::getSize() const
{
    return _isValid() ? current.size : 0;
}

time_t PDirectory::getModificationTime() const
{
    return _isValid() ? current.modificationTime : 0;
}

time_t PDirectory::getCreationTime() const
{
    return _isValid() ? current.creationTime : 0;
}

bool PDirectory::getModificationTm(struct tm& out) const
{
    return _isValid() && plib_localtime(current.modificationTime, &out);
}

bool PDirectory::makeDir(const char* path, const PStringEncoding* encoding)
{
    if (!path || !*path)
        return true;
    PString fsPath;
    if (!systemText(path, encoding, fsPath)) {
        PLog("PDirectory::makeDir error:[%d]", EINVAL);
        return false;
    }
    // Each folder along the path; one that exists is fine (a file in the way fails the next step),
    // and the last one must end up a folder.
    const char* text = fsPath.c_str();
    for (const char* slash = text + 1;; ++slash) {
        slash = strchr(slash, '/');
        PString part = slash ? PString(text, slash) : fsPath;
        if (mkdir(part.c_str(), 0777) != 0 && (errno != EEXIST || (!slash && !isFolder(part.c_str())))) {
            PLog("PDirectory::makeDir error:[%d]", errno);
            return false;
        }
        if (!slash)
            return true;
    }
}

bool PDirectory::removeFile(const char* path, const PStringEncoding* encoding)
{
    PString fsPath;
    if (!systemText(path, encoding, fsPath) || !exists(fsPath.c_str()))
        return false;
    if (!PFileTree::remove(fsPath.c_str())) {
        PLog("PDirectory::removeFile path:[%s] error:[%s]", fsPath.c_str(), errorText(errno).c_str());
        return false;
    }
    return true;
}

bool PDirectory::fileExists(const char* path, const PStringEncoding* encoding)
{
    PString fsPath;
    return systemText(path, encoding, fsPath) && exists(fsPath.c_str());
}

bool PDirectory::copyFile(const char* source, const char* target, const PStringEncoding* encoding)
{
    PString fsSource;
    PString fsTarget;
    if (!sourceAndTarget("copyFile", source, target, encoding, fsSource, fsTarget))
        return false;
    if (PFileTree::copyOver(fsSource.c_str(), fsTarget.c_str()))
        return true;
    logPairFailure("copyFile", fsSource.c_str(), fsTarget.c_str(), errno);
    return false;
}

bool PDirectory::moveFile(const char* source, const char* target, const PStringEncoding* encoding)
{
    PString fsSource;
    PString fsTarget;
    if (!sourceAndTarget("moveFile", source, target, encoding, fsSource, fsTarget))
        return false;
    if (PFileTree::replace(fsSource.c_str(), fsTarget.c_str()))
        return true;
    // Another volume: copy into the target's place, then remove the source.
    if (errno == EXDEV && PFileTree::copyOver(fsSource.c_str(), fsTarget.c_str()) && PFileTree::remove(fsSource.c_str()))
        return true;
    logPairFailure("moveFile", fsSource.c_str(), fsTarget.c_str(), errno);
    return false;
}

time_t PDirectory::fileModificationTime(const char* path, const PStringEncoding* encoding)
{
    PString fsPath;
    PDirectoryEntry entry;
    if (!systemText(path, encoding, fsPath))
        return 0;
    if (!describe(AT_FDCWD, fsPath.c_str(), entry)) {
        int err = errno;
        if (!isMissing(err))
            PLog("PDirectory::fileModificationTime path:[%s] error:[%s]", fsPath.c_str(), errorText(err).c_str());
        return 0;
    }
    return entry.modificationTime;
}
