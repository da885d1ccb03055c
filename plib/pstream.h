#ifndef plib_pstream_h_included
#define plib_pstream_h_included

#include <cstddef>
#include <cstdint>

class _PBlock;

// Byte source: read returns up to n bytes, 0 at the end.
class PInputStream
{
public:
    virtual size_t read(void* buf, size_t n) = 0;
    virtual ~PInputStream() = default;
};

// Byte sink: write takes all n bytes or raises.
class POutputStream
{
public:
    virtual void write(const void* data, size_t n) = 0;
    // Whether seek and tell work.
    virtual bool isSeekable() = 0;
    // whence as for fseek.
    virtual void seek(int offset, int whence) = 0;
    virtual long tell() = 0;
    virtual ~POutputStream() = default;
};

// Source of 16-bit Unicode units: read returns up to n units, 0 at the end.
class PUniInputStream
{
public:
    virtual size_t read(uint16_t* buf, size_t n) = 0;
    virtual ~PUniInputStream() = default;
};

// Sink of 16-bit Unicode units.
class PUniOutputStream
{
public:
    virtual void write(const uint16_t* units, size_t n) = 0;
    virtual ~PUniOutputStream() = default;
};

// Appends everything written to a block (not owned); not seekable, tell gives 0.
class PMemOutputStream : public POutputStream
{
public:
    explicit PMemOutputStream(_PBlock& target) : block(target) {}
    void write(const void* data, size_t n) override;
    bool isSeekable() override { return false; }
    void seek(int, int) override {}
    long tell() override { return 0; }

private:
    _PBlock& block;
};

// Reads a block (not owned, must outlive the stream) from its start.
class PMemInputStream : public PInputStream
{
public:
    explicit PMemInputStream(const _PBlock& source) : block(source) {}
    size_t read(void* buf, size_t n) override;

private:
    const _PBlock& block;
    size_t pos = 0;
};

#endif
