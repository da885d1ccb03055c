#include "plib/pstream.h"

#include <algorithm>
#include <cstring>

#include "plib/pblock.h"

void PMemOutputStream::write(const void* data, size_t n)
{
    if (n == 0)
        return;
    memcpy(block._realloc(n), data, n);
}

size_t PMemInputStream::read(void* buf, size_t n)
{
    // The block may have shrunk since the last read: never hand out bytes past its end.
    size_t left = pos < block.size() ? block.size() - pos : 0;
    size_t count = std::min(n, left);
    if (count == 0)
        return 0;
    memcpy(buf, block.ptr() + pos, count);
    pos += count;
    return count;
}
