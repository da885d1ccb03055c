#ifndef rovazuz2a_commstreamencryption_h_included
#define rovazuz2a_commstreamencryption_h_included

#include <cstdint>

#include <openssl/types.h>

// A connection's stream encryption: one key stream a direction, each handing out its next byte
// (0 to 255) and moving on. The compressed-frame codec XORs every byte it writes with the sending
// stream and every byte it reads with the receiving one.
class CommStreamEncryption
{
public:
    // The secret exchange of the key stream (built with the Pike stream, commpikestream.cpp).
    // out = x^3 mod modulus as count big-endian words, least significant first. x must be below the
    // modulus; a modulus whose top word is 0 (the peer's, so outside input) throws PInternalError.
    static void encryptSecret(const uint32_t* x, const uint32_t* modulus, uint8_t* out, int count);
    // out = c^exponent mod modulus, c read from in as encryptSecret writes it. A result wider than
    // count words raises PAssert.
    static void decryptSecret(uint32_t* out, const uint32_t* modulus, const uint32_t* exponent, const uint8_t* in,
                              int count);

    // Helpers of the exchange. t (tLen words) becomes t mod modulus (count words, not 0), by binary
    // long division.
    static void _reduce(uint32_t* t, int tLen, const uint32_t* modulus, int count);
    // out = bn as count words, least significant first; a value wider than count words is PAssert.
    static void _toWords(uint32_t* out, const BIGNUM* bn, int count);

    virtual int nextReceiveByte() = 0;
    virtual int nextSendByte() = 0;
    virtual ~CommStreamEncryption() = default;
};

#endif
