#ifndef plib_psharedmemory_h_included
#define plib_psharedmemory_h_included

#include <cstddef>

#include "plib/pstring.h"

// A System V shared memory segment (0600) whose key is derived from a key file (0600) at a given
// path. The creator owns the segment and the key file and removes both on close; an opener only
// detaches. Segments of other users are never removed nor attached. Created or opened once;
// after close the object is only destroyed.
class PSharedMemory
{
public:
    PSharedMemory() = default;
    ~PSharedMemory();
    PSharedMemory(const PSharedMemory&) = delete;
    PSharedMemory& operator=(const PSharedMemory&) = delete;

    // A fresh segment of size bytes, attached read-write. A stale key file of this user is
    // replaced, and this user's segments left under the old or the new key are removed.
    // PSystemError on failure, "Handle is opened" when open.
    void* create(size_t size, const char* path);
    // Attaches the segment that the creator made for path.
    void* open(const char* path);
    void close();
    // The real size of the attached segment as the system reports it; 0 when none is attached.
    size_t size() const { return segmentSize; }

private:
    void _removeStale(const char* path);
    [[noreturn]] void _failCreate(const char* text, const char* path, int err);

    int id = -1;
    int key = -1;
    void* address = nullptr;
    size_t segmentSize = 0;
    PString path; // kept by the creator only
    bool created = false;
};

#endif
