#include "plib/pbufferedfilewriter.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"

PBufferedFileWriter::~PBufferedFileWriter()
{
    try {
        close();
    } catch (const PError& e) {
        PLog("PBufferedFileWriter: buffered bytes lost at close: %s", e.message());
    }
}

void PBufferedFileWriter::open(const char* path)
{
    close();
    file.open(path, PFileHandle::openAlways | PFileHandle::appendBit);
    buffer = std::make_unique<uint8_t[]>(capacity);
}

uint32_t PBufferedFileWriter::write(const void* data, uint32_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    // Without a buffer (no file open) the bytes go to the file, which refuses them.
    const size_t room = buffer ? capacity : 0;
    while (left > 0) {
        const size_t free = room - filled;
        if (left <= free) {
            memcpy(buffer.get() + filled, p, left);
            filled += left;
            if (filled == room)
                flush();
            break;
        }
        if (filled == 0) {
            file.write(p, left);
            break;
        }
        memcpy(buffer.get() + filled, p, free);
        filled = room;
        flush();
        p += free;
        left -= free;
    }
    return size;
}

void PBufferedFileWriter::flush()
{
    if (!buffer || !file.isOpen() || filled == 0)
        return;
    file.write(buffer.get(), filled);
    filled = 0;
}

void PBufferedFileWriter::close()
{
    flush();
    file.close();
    buffer.reset();
    filled = 0;
}
