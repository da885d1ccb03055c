#include "plib/psharedmemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"

namespace
{
const char handleOpened[] = "Handle is opened";
const int projectNumber = 1;

// False with errno when the segment was made by or handed to another user (EPERM) or the
// system does not tell; else true with the segment's size.
bool isOwnSegment(int segment, size_t* size = nullptr)
{
    shmid_ds ds;
    if (shmctl(segment, IPC_STAT, &ds) != 0)
        return false;
    if (ds.shm_perm.cuid != geteuid() || ds.shm_perm.uid != geteuid()) {
        errno = EPERM;
        return false;
    }
    if (size)
        *size = ds.shm_segsz;
    return true;
}

bool removeOwnSegment(int segment)
{
    return isOwnSegment(segment) && shmctl(segment, IPC_RMID, nullptr) == 0;
}

PString withPath(const char* text, const char* path)
{
    return PString(text).append(path);
}
}

PSharedMemory::~PSharedMemory()
{
    close();
}

void PSharedMemory::_failCreate(const char* text, const char* path_, int err)
{
    unlink(path_);
    throw PSystemError(withPath(text, path_).c_str(), err);
}

// A key file left by a creator that never closed takes its segment with it: the new key file
// gets a new key, so nothing else would ever find that segment again.
void PSharedMemory::_removeStale(const char* path_)
{
    struct stat st;
    if (lstat(path_, &st) != 0 || st.st_uid != geteuid())
        return;
    key_t staleKey = ftok(path_, projectNumber);
    int stale = staleKey == -1 ? -1 : shmget(staleKey, 0, 0);
    if (stale >= 0)
        removeOwnSegment(stale);
}

void* PSharedMemory::create(size_t size, const char* path_)
{
    if (id >= 0)
        throw PSystemError(withPath("Unable to create file mapping ", path_).c_str(), handleOpened);
    if (address)
        throw PSystemError(withPath("Unable to create shared memory ", path_).c_str(), handleOpened);

    _removeStale(path_);
    int err = PIpcFolder::clearPath(path_);
    if (err == 0) {
        int keyFile = ::open(path_, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (keyFile < 0)
            err = errno;
        else
            ::close(keyFile);
    }
    if (err)
        throw PSystemError(withPath("Unable to create key_t file ", path_).c_str(), err);

    key_t newKey = ftok(path_, projectNumber);
    if (newKey == -1)
        _failCreate("Unable to create key_t ", path_, errno);
    int segment = shmget(newKey, size, IPC_CREAT | IPC_EXCL | 0600);
    if (segment < 0 && errno == EEXIST) {
        int old = shmget(newKey, 0, 0600);
        if (old < 0)
            _failCreate("Unable to create/open file mapping ", path_, errno);
        if (!removeOwnSegment(old))
            _failCreate("Unable to delete file mapping ", path_, errno);
        segment = shmget(newKey, size, IPC_CREAT | IPC_EXCL | 0600);
        if (segment < 0)
            _failCreate("Unable to create file mapping (2) ", path_, errno);
    }
    else if (segment < 0)
        _failCreate("Unable to create file mapping ", path_, errno);

    void* attached = shmat(segment, nullptr, 0);
    if (attached == reinterpret_cast<void*>(-1)) {
        err = errno;
        shmctl(segment, IPC_RMID, nullptr);
        _failCreate("Unable to create shared memory ", path_, err);
    }
    key = newKey;
    id = segment;
    address = attached;
    segmentSize = size;
    path = path_;
    created = true;
    return address;
}

void* PSharedMemory::open(const char* path_)
{
    if (id >= 0)
        throw PSystemError(withPath("Unable to open file mapping ", path_).c_str(), handleOpened);
    if (address)
        throw PSystemError(withPath("Unable to open shared memory ", path_).c_str(), handleOpened);

    key_t existingKey = ftok(path_, projectNumber);
    if (existingKey == -1)
        throw PSystemError(withPath("Unable to open key_t ", path_).c_str(), errno);
    int segment = shmget(existingKey, 0, 0600);
    size_t size = 0;
    if (segment < 0 || !isOwnSegment(segment, &size))
        throw PSystemError(withPath("Unable to open file mapping ", path_).c_str(), errno);

    void* attached = shmat(segment, nullptr, 0);
    if (attached == reinterpret_cast<void*>(-1))
        throw PSystemError(withPath("Unable to open shared memory ", path_).c_str(), errno);
    key = existingKey;
    id = segment;
    address = attached;
    segmentSize = size;
    return address;
}

void PSharedMemory::close()
{
    if (address) {
        shmdt(address);
        address = nullptr;
        segmentSize = 0;
    }
    if (id >= 0) {
        if (created)
            shmctl(id, IPC_RMID, nullptr);
        id = -1;
    }
    if (created && !path.isEmpty()) {
        unlink(path.c_str());
        path.clear();
    }
}
