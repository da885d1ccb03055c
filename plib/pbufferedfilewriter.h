#ifndef plib_pbufferedfilewriter_h_included
#define plib_pbufferedfilewriter_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pfilehandle.h"

// Appends to one file, gathering small writes in a heap buffer of fixed capacity. The buffer
// exists from a successful open to the next close; its bytes belong to the file open at the time.
// Not locked: its owner serialises calls.
class PBufferedFileWriter
{
public:
    explicit PBufferedFileWriter(int capacity_) : capacity(capacity_ > 0 ? static_cast<size_t>(capacity_) : 0) {}
    // Closes as close does; a failure is logged, never thrown.
    ~PBufferedFileWriter();
    PBufferedFileWriter(const PBufferedFileWriter&) = delete;
    PBufferedFileWriter& operator=(const PBufferedFileWriter&) = delete;

    // Ends an earlier file as close does, then opens path to append (created owner-only).
    void open(const char* path);
    // Buffers what fits; a piece larger than the free space tops the buffer up first, and what
    // is left goes straight to the file when it does not fit an empty buffer. Returns size.
    uint32_t write(const void* data, uint32_t size);
    // Hands the buffered bytes to the file (no sync to disk).
    void flush();
    void close();

private:
    const size_t capacity;
    PFileHandle file;
    std::unique_ptr<uint8_t[]> buffer; // null while no file is open
    size_t filled = 0;
};

#endif
