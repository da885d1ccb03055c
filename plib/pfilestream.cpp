#include "plib/pfilestream.h"

#include "plib/perror.h"

size_t PFileInputStream::read(void* buf, size_t n)
{
    return fread(buf, 1, n, f);
}

void PFileOutputStream::write(const void* data, size_t n)
{
    if (fwrite(data, 1, n, f) < n)
        throw PInternalError("Error writing to file");
}

void PFileOutputStream::seek(int offset, int whence)
{
    if (fseek(f, offset, whence) != 0)
        throw PInternalError("Error in fseek");
}

long PFileOutputStream::tell()
{
    long pos = ftell(f);
    if (pos < 0)
        throw PInternalError("Error in ftell");
    return pos;
}
