#ifndef plib_pdeflate_h_included
#define plib_pdeflate_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

class POutputStream;

// Compresses what is written into it and passes the compressed bytes to a sink (not owned, must
// outlive the object): whole 4096-byte blocks while data flows, one shorter block at the end.
// zlib failures raise PInternalError with zlib's code; sink errors pass through unchanged.
class PDeflate
{
public:
    // zlib format (header and Adler-32 trailer), 32 KB history; a level above 9 is taken as 9.
    PDeflate(POutputStream& sink, int level);
    // windowBits and memLevel as zlib reads them: negative bits give raw data, 16 added a gzip wrapper.
    PDeflate(POutputStream& sink, int level, int windowBits, int memLevel);
    PDeflate(const PDeflate&) = delete;
    PDeflate& operator=(const PDeflate&) = delete;
    // Finishes a stream that was not flushed; logs instead of throwing.
    ~PDeflate();

    void write(const void* data, size_t size);
    // Finishes the stream and writes the rest to the sink; later calls do nothing.
    void flush();

    static constexpr size_t bufferSize = 4096;

private:
    struct State;
    std::unique_ptr<State> st;
};

#endif
