#ifndef plib_pfilehandle_h_included
#define plib_pfilehandle_h_included

#include <cstddef>
#include <cstdint>

// One open file over a plain descriptor (-1 while closed). Not locked: its owner serialises calls.
class PFileHandle
{
public:
    // The low byte of an open type is the kind; the bits above add to it.
    enum : uint32_t
    {
        openRead = 1,     // read only
        createNew = 2,    // read-write; fails when the file exists
        openExisting = 3, // read-write; the file must exist
        openAlways = 4,   // read-write; created when missing
        appendBit = 0x100,
        truncateBit = 0x200,
    };

    PFileHandle() = default;
    ~PFileHandle() { close(); }
    PFileHandle(const PFileHandle&) = delete;
    PFileHandle& operator=(const PFileHandle&) = delete;

    // Closes an open file first. A created file gets owner read and write rights only.
    // PSystemError "Error in ::openfile() - wrong type of file" for an unknown kind,
    // "Error in ::openfile()" when the system refuses.
    void open(const char* path, uint32_t type);
    // Where seek counts from.
    enum : int
    {
        fromStart = 1,
        fromCurrent = 2,
        fromEnd = 3,
    };

    // The file's size; the position stays. PSystemError "Error in ::lseek()".
    int64_t length() const;
    // The new position. PSystemError "Error in ::lseek() - wrong parameter" for another whence,
    // "Error in ::lseek()" when the system refuses.
    int64_t seek(int64_t offset, int whence);
    // One system read: the bytes read, 0 at the end. PSystemError "Error in ::readfile()".
    int read(void* buffer, uint32_t size);
    // Writes every byte; PSystemError "Error in ::writefile()" on failure.
    void write(const void* data, size_t length);
    // Has the system put the file's data on the disk. PSystemError "Error in flushFile".
    void flush();
    // Nothing when closed.
    void close();

    bool isOpen() const { return descriptor != -1; }
    uint32_t openType() const { return type; }

private:
    int descriptor = -1;
    uint32_t type = 0; // the last open's type, kept when that open failed
};

// The name the file facility's other users know the handle by.
using PPlainFile = PFileHandle;

#endif
