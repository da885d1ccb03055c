#include "plib/pfilehandle.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "plib/perror.h"

namespace
{
struct OpenKind
{
    uint32_t kind;
    int flags;
    bool appendAllowed;
    bool truncateAllowed;
};

const OpenKind openKinds[] = {
    {PFileHandle::openRead, O_RDONLY, false, false},
    {PFileHandle::createNew, O_RDWR | O_CREAT | O_EXCL, true, false},
    {PFileHandle::openExisting, O_RDWR, true, true},
    {PFileHandle::openAlways, O_RDWR | O_CREAT, true, true},
};
} // namespace

void PFileHandle::open(const char* path, uint32_t type_)
{
    close();
    type = type_;
    const OpenKind* kind = nullptr;
    for (const OpenKind& k : openKinds)
        if (k.kind == (type_ & 0xFF))
            kind = &k;
    if (!kind)
        throw PSystemError("Error in ::openfile() - wrong type of file", -1);
    int flags = kind->flags | O_CLOEXEC;
    if (kind->appendAllowed && (type_ & appendBit))
        flags |= O_APPEND;
    if (kind->truncateAllowed && (type_ & truncateBit))
        flags |= O_TRUNC;
    int fd;
    do
        fd = ::open(path, flags, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw PSystemError("Error in ::openfile()", errno);
    descriptor = fd;
}

namespace
{
off_t seekOrThrow(int descriptor, off_t offset, int whence)
{
    const off_t position = ::lseek(descriptor, offset, whence);
    if (position < 0)
        throw PSystemError("Error in ::lseek()", errno);
    return position;
}
} // namespace

int64_t PFileHandle::length() const
{
    const off_t position = seekOrThrow(descriptor, 0, SEEK_CUR);
    const off_t end = seekOrThrow(descriptor, 0, SEEK_END);
    seekOrThrow(descriptor, position, SEEK_SET);
    return end;
}

int64_t PFileHandle::seek(int64_t offset, int whence)
{
    static const int systemWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < fromStart || whence > fromEnd)
        throw PSystemError("Error in ::lseek() - wrong parameter", -1);
    return seekOrThrow(descriptor, static_cast<off_t>(offset), systemWhence[whence - fromStart]);
}

int PFileHandle::read(void* buffer, uint32_t size)
{
    ssize_t n;
    do
        n = ::read(descriptor, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw PSystemError("Error in ::readfile()", errno);
    return static_cast<int>(n);
}

void PFileHandle::flush()
{
    if (::fsync(descriptor) == -1)
        throw PSystemError("Error in flushFile", errno);
}

void PFileHandle::write(const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(descriptor, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw PSystemError("Error in ::writefile()", errno);
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
}

void PFileHandle::close()
{
    if (descriptor != -1)
        ::close(descriptor);
    descriptor = -1;
    type = 0;
}
