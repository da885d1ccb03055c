#ifndef rovazuz2a_commsslentropy_h_included
#define rovazuz2a_commsslentropy_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pblock.h"

// Turns user input events into whitened random bytes: input is XORed into a 64-byte pool, and
// when the pool is full it is hashed with SHA-1 and as many bits as the input's estimated entropy
// go to the output, which keeps the newest `capacity` bytes. Used from one thread at a time.
class CommSSLEntropy
{
public:
    explicit CommSSLEntropy(int32_t capacity_);
    CommSSLEntropy(const CommSSLEntropy&) = delete;
    CommSSLEntropy& operator=(const CommSSLEntropy&) = delete;
    ~CommSSLEntropy();

    // n bytes of input carrying about `estimate` bits of entropy.
    void addEntropy(const uint8_t* bytes, size_t n, double estimate);
    // A pointer position; only a move along both axes that changes both steps counts.
    void addPoint(int32_t x, int32_t y);
    // out = the collected bytes, oldest first; the collector's output becomes empty.
    void extract(PBlock& out);
    // Moves the newest n output bytes to dest; n above the output size is an assertion.
    void takeBytes(uint8_t* dest, size_t n);

    size_t outputSize() const { return output.size(); }

private:
    static constexpr size_t poolSize = 64;

    void emitBits(const uint8_t* digest, int bits);
    void emitByte(uint8_t b);

    const int32_t capacity;
    uint8_t pool[poolSize] = {};
    size_t poolLen = 0;
    double estimate = 0;
    uint8_t assembling = 0;
    int assembledBits = 0;
    PBlock output;
    // The first point counts as a move from (0, 0) with a step of (0, 0).
    int32_t lastX = 0, lastY = 0, lastDx = 0, lastDy = 0;
};

#endif
