#ifndef plib_pinflate_h_included
#define plib_pinflate_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

class PInputStream;

// Pulls compressed bytes from a source (not owned, must outlive the object), 4096 at a time, and
// hands out the decompressed bytes. zlib failures raise PInternalError with zlib's code; source
// errors pass through unchanged.
class PInflate
{
public:
    // zlib format: header and Adler-32 trailer verified, 32 KB history. Reads the first block.
    explicit PInflate(PInputStream& source);
    // windowBits as zlib reads them.
    PInflate(PInputStream& source, int windowBits);
    PInflate(const PInflate&) = delete;
    PInflate& operator=(const PInflate&) = delete;
    ~PInflate();

    // Up to size decompressed bytes (size must fit in 32 bits); 0 once the compressed stream has
    // ended. More than the output limit in all raises PParserError.
    size_t read(void* buffer, size_t size);
    // The state goes with the object.
    void close() {}

    // Compressed data from a peer or a file never expands past this many bytes.
    void setMaxOutput(uint64_t bytes) { maxOutput = bytes; }
    static constexpr uint64_t defaultMaxOutput = uint64_t(1) << 30;

    static constexpr size_t bufferSize = 4096;

private:
    struct State;
    std::unique_ptr<State> st;
    uint64_t produced = 0;
    uint64_t maxOutput = defaultMaxOutput;
};

#endif
