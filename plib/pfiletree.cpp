#include "plib/pfiletree.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// Keeps errno as the first failure set it while the clean-up after it runs.
class KeepErrno
{
public:
    KeepErrno() : saved(errno) {}
    ~KeepErrno() { errno = saved; }

private:
    int saved;
};

class Fd
{
public:
    explicit Fd(int fd_) : fd(fd_) {}
    ~Fd()
    {
        if (fd >= 0) {
            KeepErrno keep;
            close(fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    int release() { return std::exchange(fd, -1); }
    bool closeNow()
    {
        int done = close(release());
        return done == 0;
    }

private:
    int fd;
};

struct DirCloser
{
    void operator()(DIR* d) const
    {
        KeepErrno keep;
        closedir(d);
    }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The entries of an open folder other than "." and ".."; the folder descriptor goes to the
// stream. Null with errno set when it cannot be read.
DirPtr openEntries(Fd& dirFd)
{
    DIR* d = fdopendir(dirFd.get());
    if (d)
        dirFd.release();
    return DirPtr(d);
}

bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool removeAt(int dirFd, const char* name)
{
    if (unlinkat(dirFd, name, 0) == 0)
        return true;
    // Linux says EISDIR for a folder, other systems EPERM.
    if (errno != EISDIR && errno != EPERM)
        return false;
    int unlinkError = errno;
    Fd fd(openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            errno = unlinkError;
        return false;
    }
    DirPtr d = openEntries(fd);
    if (!d)
        return false;
    errno = 0;
    while (dirent* e = readdir(d.get())) {
        if (!isDotName(e->d_name) && !removeAt(dirfd(d.get()), e->d_name))
            return false;
        errno = 0;
    }
    if (errno != 0)
        return false;
    d.reset();
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}

bool copyContents(int in, int out, off_t size)
{
    // sendfile copies file to file inside the kernel; the size only bounds each call.
    for (;;) {
        ssize_t n = sendfile(out, in, nullptr, size > 0 ? static_cast<size_t>(size) : 1 << 20);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
    }
}

bool keepAttributes(int fd, const struct stat& st)
{
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return fchmod(fd, st.st_mode & 0777) == 0 && futimens(fd, times) == 0;
}

bool copyAt(int srcDir, const char* srcName, int dstDir, const char* dstName, bool follow);

bool copyFolder(int srcDir, const char* srcName, int dstDir, const char* dstName, const struct stat& st)
{
    Fd src(openat(srcDir, srcName, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (src.get() < 0 || mkdirat(dstDir, dstName, 0700) != 0)
        return false;
    Fd dst(openat(dstDir, dstName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DirPtr d = openEntries(src);
    if (dst.get() < 0 || !d)
        return false;
    errno = 0;
    while (dirent* e = readdir(d.get())) {
        if (!isDotName(e->d_name) && !copyAt(dirfd(d.get()), e->d_name, dst.get(), e->d_name, false))
            return false;
        errno = 0;
    }
    return errno == 0 && keepAttributes(dst.get(), st);
}

bool copyLink(int srcDir, const char* srcName, int dstDir, const char* dstName)
{
    char target[PATH_MAX];
    ssize_t n = readlinkat(srcDir, srcName, target, sizeof target);
    if (n < 0)
        return false;
    if (static_cast<size_t>(n) == sizeof target) {
        errno = ENAMETOOLONG;
        return false;
    }
    target[n] = 0;
    return symlinkat(target, dstDir, dstName) == 0;
}

bool copyFile(int srcDir, const char* srcName, int dstDir, const char* dstName, bool follow)
{
    Fd in(openat(srcDir, srcName, O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    struct stat st;
    if (in.get() < 0 || fstat(in.get(), &st) != 0)
        return false;
    Fd out(openat(dstDir, dstName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    bool ok = copyContents(in.get(), out.get(), st.st_size) && keepAttributes(out.get(), st);
    return out.closeNow() && ok;
}

bool copyAt(int srcDir, const char* srcName, int dstDir, const char* dstName, bool follow)
{
    struct stat st;
    if (fstatat(srcDir, srcName, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return copyFolder(srcDir, srcName, dstDir, dstName, st);
    if (S_ISLNK(st.st_mode))
        return copyLink(srcDir, srcName, dstDir, dstName);
    if (S_ISREG(st.st_mode))
        return copyFile(srcDir, srcName, dstDir, dstName, follow);
    errno = ENOTSUP; // devices, pipes and sockets are not copied
    return false;
}

PString folderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash)
        return PString(".");
    if (slash == path)
        return PString("/");
    return PString(path, slash);
}

// Whether the folder that would receive target lies inside (or is) the folder source.
bool insideFolder(const char* source, const char* target)
{
    char* sourceReal = realpath(source, nullptr);
    char* parentReal = realpath(folderOf(target).c_str(), nullptr);
    bool inside = false;
    if (sourceReal && parentReal) {
        size_t n = strlen(sourceReal);
        inside = strncmp(sourceReal, parentReal, n) == 0 && (parentReal[n] == 0 || parentReal[n] == '/' || n == 1);
    }
    free(sourceReal);
    free(parentReal);
    return inside;
}
}

bool PFileTree::remove(const char* path)
{
    return removeAt(AT_FDCWD, path);
}

bool PFileTree::copyToNew(const char* source, const char* target)
{
    struct stat st;
    if (stat(source, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode) && insideFolder(source, target)) {
        errno = EINVAL;
        return false;
    }
    return copyAt(AT_FDCWD, source, AT_FDCWD, target, true);
}

bool PFileTree::replace(const char* item, const char* target)
{
    if (rename(item, target) == 0)
        return true;
    if (errno != EISDIR && errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST)
        return false;
    PString aside = siblingName(target);
    if (rename(target, aside.c_str()) != 0)
        return false;
    if (rename(item, target) != 0) {
        KeepErrno keep;
        rename(aside.c_str(), target);
        return false;
    }
    // The new item is in place; a failure here only leaves the old one under its hidden name.
    remove(aside.c_str());
    return true;
}

bool PFileTree::copyOver(const char* source, const char* target)
{
    PString tmp = siblingName(target);
    if (copyToNew(source, tmp.c_str()) && replace(tmp.c_str(), target))
        return true;
    KeepErrno keep;
    remove(tmp.c_str());
    return false;
}

PString PFileTree::siblingName(const char* target)
{
    static std::atomic<uint32_t> counter{0};
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = 0;
    PString name = folderOf(target);
    if (name.c_str()[name.length() - 1] != '/')
        name.appendChar('/');
    name.append(".pdirectory-").appendHexInt(static_cast<uint32_t>(getpid())).appendChar('-');
    name.appendHexInt(counter++).appendChar('-').appendHexInt(random).append(".tmp");
    return name;
}
