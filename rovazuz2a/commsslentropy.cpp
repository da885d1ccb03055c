#include "rovazuz2a/commsslentropy.h"

#include <cstring>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "rovazuz2a/commsslchksum.h"

namespace {

const int maxBitsPerHash = 160;

} // namespace

CommSSLEntropy::CommSSLEntropy(int32_t capacity_) : capacity(capacity_)
{
    // The output never moves, so no stale copy of random bytes is left behind in freed memory.
    if (capacity > 0)
        output.reserve(static_cast<size_t>(capacity));
}

CommSSLEntropy::~CommSSLEntropy()
{
    OPENSSL_cleanse(pool, sizeof(pool));
    if (output.size())
        OPENSSL_cleanse(output.ptr(), output.size());
}

void CommSSLEntropy::addEntropy(const uint8_t* bytes, size_t n, double e)
{
    if (poolLen + n <= poolSize - 1) {
        for (size_t i = 0; i < n; ++i)
            pool[poolLen + i] ^= bytes[i];
        poolLen += n;
        estimate += e;
        return;
    }
    CommSSLChksumSHA1 sha;
    sha.addData(bytes, n);
    sha.addData(pool, poolLen);
    PBlock digest;
    sha.chksum(digest);
    estimate += e;
    int k = estimate < maxBitsPerHash ? static_cast<int>(estimate) : maxBitsPerHash;
    if (k > 0) {
        emitBits(digest.ptr(), k);
        OPENSSL_cleanse(pool, sizeof(pool));
        estimate = 0;
    }
    OPENSSL_cleanse(digest.ptr(), digest.size());
    poolLen = 0;
}

void CommSSLEntropy::emitBits(const uint8_t* digest, int bits)
{
    for (int i = 0; i < bits; ++i) {
        if ((digest[i / 8] >> (i % 8)) & 1)
            assembling |= static_cast<uint8_t>(1 << assembledBits);
        if (++assembledBits == 8) {
            emitByte(assembling);
            assembling = 0;
            assembledBits = 0;
        }
    }
}

void CommSSLEntropy::emitByte(uint8_t b)
{
    if (capacity <= 0)
        return;
    if (output.size() < static_cast<size_t>(capacity)) {
        *output._realloc(1) = b;
        return;
    }
    memmove(output.ptr(), output.ptr() + 1, output.size() - 1);
    output.ptr()[output.size() - 1] = b;
}

void CommSSLEntropy::addPoint(int32_t x, int32_t y)
{
    // Differences wrap like the machine's 32-bit arithmetic.
    int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(lastX));
    int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(lastY));
    if (x != lastX && y != lastY && dx != lastDx && dy != lastDy) {
        addEntropy(reinterpret_cast<const uint8_t*>(&x), sizeof(x), 0.8);
        addEntropy(reinterpret_cast<const uint8_t*>(&y), sizeof(y), 0.8);
    }
    lastX = x;
    lastY = y;
    lastDx = dx;
    lastDy = dy;
}

void CommSSLEntropy::extract(PBlock& out)
{
    out = PBlock();
    out.moveFrom(output);
    if (capacity > 0)
        output.reserve(static_cast<size_t>(capacity));
}

void CommSSLEntropy::takeBytes(uint8_t* dest, size_t n)
{
    PASSERT(n <= output.size());
    size_t keep = output.size() - n;
    memcpy(dest, output.ptr() + keep, n);
    OPENSSL_cleanse(output.ptr() + keep, n);
    output.cut(keep);
}
