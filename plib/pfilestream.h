#ifndef plib_pfilestream_h_included
#define plib_pfilestream_h_included

#include <cstdio>

#include "plib/pfopen.h"
#include "plib/pstream.h"

// Byte streams over a FILE* that the caller opened (as a rule with plib_fopen). The stream does not own the file:
// destruction leaves it open and the caller closes it.
class PFileInputStream : public PInputStream
{
public:
    explicit PFileInputStream(FILE* file) : f(file) {}
    // Errors and the end of the file alike give a short or zero count.
    size_t read(void* buf, size_t n) override;

private:
    FILE* f;
};

class PFileOutputStream : public POutputStream
{
public:
    explicit PFileOutputStream(FILE* file) : f(file) {}
    void write(const void* data, size_t n) override;
    bool isSeekable() override { return true; }
    void seek(int offset, int whence) override;
    long tell() override;

private:
    FILE* f;
};

#endif
