#ifndef rovazuz2a_commpikestream_h_included
#define rovazuz2a_commpikestream_h_included

#include <cstdint>
#include <memory>

#include "rovazuz2a/commstreamencryption.h"

// Stream encryption with two Pike key-stream generators, one a direction, and the key exchange that
// keys them: the connecting side sends a secret x cubed modulo the accepting side's 160-bit modulus N,
// the accepting side recovers it with its private exponent, and each end shows the other its key
// stream. Used by one connection's protocol handler on that connection's thread only.
class CommPikeStream : public CommStreamEncryption
{
public:
    enum
    {
        secretWords = 5,       // 160-bit numbers of the exchange, least significant word first
        keyBlockSize = 52,     // c, key check and 28 key-stream bytes
        keyBlockChecked = 24,  // bytes of the key block under the key check and the scrambler
        confirmationSize = 24, // the accepting side's key confirmation
    };

    // serverRole: 1 on the accepting side. Set A is the connecting side's sending stream.
    explicit CommPikeStream(int serverRole);
    ~CommPikeStream() override;
    CommPikeStream(const CommPikeStream&) = delete;
    CommPikeStream& operator=(const CommPikeStream&) = delete;

    // Keys both sets alike from the seed and count key words (the exchange uses secretWords).
    void setKey(uint32_t seed, const uint32_t* key, int count);

    int nextReceiveByte() override;
    int nextSendByte() override;

    // A fresh secret from the crypto library's generator with the top bit cleared, so x < 2^159 and
    // below any modulus whose top bit is set. Plain links use it too: their key is never left unset.
    static void chooseSecret(uint32_t* x, int count);

    // The exchange. scrambler holds the handshake scrambler's next bytes for the block or the
    // confirmation (keyBlockSize or confirmationSize of them); seed is the two key parts XORed.
    // Connecting side: keys a new client stream with a fresh secret and composes the key block.
    static std::unique_ptr<CommPikeStream> composeKeyBlock(uint8_t* block, uint32_t seed, const uint32_t* modulus,
                                                           const uint8_t* scrambler);
    // Accepting side: checks the key block and returns the server stream keyed from it.
    static std::unique_ptr<CommPikeStream> acceptKeyBlock(const uint8_t* block, uint32_t seed,
                                                          const uint32_t* modulus, const uint32_t* exponent,
                                                          const uint8_t* scrambler);
    // Accepting side: the key confirmation; connecting side: its check.
    void composeConfirmation(uint8_t* out, const uint8_t* scrambler);
    void checkConfirmation(const uint8_t* in, const uint8_t* scrambler);

    // The key check of bytes 0 to 19 of a key block, as stored in bytes 20 to 23.
    static void keyCheck(const uint8_t* block, uint8_t* out);

private:
    struct Register
    {
        uint32_t* a;
        int length;
        int lag;
        int i;
        int j;
        uint32_t lastSum;
        uint32_t carry;

        void reset(uint32_t* words, int len, int lagBy);
        void step();
    };
    struct Generator
    {
        uint32_t words1[55];
        uint32_t words2[57];
        uint32_t words3[58];
        Register r[3];
        int bitsLeft;
        uint32_t word;

        void nextWord();
        int nextByte();
    };

    void _initGenerators();

    int serverRole;
    Generator setA;
    Generator setB;
};

#endif
