#ifndef rovazuz2a_commlzhl_h_included
#define rovazuz2a_commlzhl_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

class CommStreamEncryption;

// LZHL compression of one connection's byte stream: one compressor for the direction it sends and
// one decompressor for the direction it receives. Dictionary, symbol statistics and codes carry
// over from frame to frame for the life of the connection, so frames must be decompressed once
// each, in the order they were compressed. One thread at a time.
class CommLZHL
{
public:
    // 16 selects the 32 KB window, any other number the 16 KB one. The stream encryption is not
    // owned and may be null; when present every compressed byte is XORed with its key streams.
    explicit CommLZHL(int variant, CommStreamEncryption* encryption = nullptr);
    ~CommLZHL();
    CommLZHL(const CommLZHL&) = delete;
    CommLZHL& operator=(const CommLZHL&) = delete;

    // The compressed size both ends allow for an n-byte source: n + n/2 + 32.
    static size_t calcMaxBuf(size_t n);
    // The largest source whose compressed frame can never exceed maxOut bytes. calcMaxBuf is no
    // bound for long sources of adversarial data, so senders cut their frames at this size.
    static size_t calcMaxSource(size_t maxOut);
    // The largest frame compress can write for an n-byte source, whatever the bytes.
    static size_t calcWorstCase(size_t n);

    // Compresses n bytes (n may be 0) into one frame; returns its size. The compressor reads up to
    // 5 bytes past src + n, which the caller keeps readable (and zeroed, so that frames do not
    // depend on stale memory). dst holds calcMaxBuf(n) bytes, or dstCapacity in the second form;
    // output that would not fit throws PInternalError "Encoder" rather than overrun dst.
    size_t compress(uint8_t* dst, const uint8_t* src, size_t n);
    size_t compress(uint8_t* dst, size_t dstCapacity, const uint8_t* src, size_t n);
    // As compress, but a frame that would not fit into dstCapacity returns 0 and leaves the
    // compressor and the key stream as they were, so the caller can cut the source instead.
    size_t compressWithin(uint8_t* dst, size_t dstCapacity, const uint8_t* src, size_t n);
    // Decodes one frame of n bytes into dst; returns the bytes written. A frame that does not
    // decode (cut short, a code past the symbols, more than capacity bytes, a distance reaching
    // before the connection's first byte) throws PInternalError "CommLZHL: error decompressing frame".
    size_t decompress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n);

    class Compressor;
    class Decompressor;

private:
    std::unique_ptr<Compressor> compressor;
    std::unique_ptr<Decompressor> decompressor;
};

#endif
