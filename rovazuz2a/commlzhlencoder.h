#ifndef rovazuz2a_commlzhlencoder_h_included
#define rovazuz2a_commlzhlencoder_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CommStreamEncryption;

// The state of the sending side of a connection's LZHL compression (the variant with a 16384-byte
// window). It lives as long as the connection compresses and carries over from frame to frame, so
// it stays in step with the peer's decoder; it is never reset. One thread at a time.
class CommLZHLEncoder
{
public:
    static constexpr uint32_t windowSize = 16384;
    static constexpr uint32_t windowMask = windowSize - 1;
    static constexpr int symbolCount = 274;      // 0-255 literals, then:
    static constexpr int firstMatchSymbol = 256; // sixteen match-length classes, 256-271
    static constexpr int tableFollowsSymbol = 272;
    static constexpr int endOfBlockSymbol = 273;
    static constexpr int32_t recalculationInterval = 4096;
    static constexpr uint32_t hashSize = 8192;
    static constexpr uint16_t noPosition = 0xFFFF;

    // A symbol's code word: the low `length` bits of `code`, most significant first. A negative
    // length means the symbol has no code.
    struct Symbol
    {
        int16_t length;
        uint16_t code;
    };

    struct SymbolStats
    {
        std::unique_ptr<int16_t[]> counts; // raised a coded symbol, halved at each recalculation
        int32_t countdown;                 // symbols left before the code table is recomputed
        std::unique_ptr<Symbol[]> symbols;
    };

    // The code both ends start from, which nothing on the wire announces: a 4-bit group number
    // followed by an index of the group's width; the symbols fill the slots group by group in the
    // order of these ranges (the last two slots stay empty).
    struct SymbolRange
    {
        int first;
        int last;
    };
    static constexpr int initialGroupWidths[16] = {2, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5};
    static constexpr SymbolRange initialSlotOrder[] = {{256, 271}, {0, 0},   {32, 32},   {48, 48}, {255, 255},
                                                       {1, 31},    {33, 47}, {49, 254}, {272, 273}};
    // The initial code of every symbol, as the two tables above give it.
    static std::span<const Symbol, symbolCount> initialCode();

    // The encryption object is not owned and may be null.
    explicit CommLZHLEncoder(CommStreamEncryption* encryption);

    CommLZHLEncoder(const CommLZHLEncoder&) = delete;
    CommLZHLEncoder& operator=(const CommLZHLEncoder&) = delete;

    // The hash-table index of the 5 bytes starting at p.
    static uint32_t hashIndex(const uint8_t* p);
    // A coded byte as it goes out: XORed with the next sending key byte when the connection encrypts.
    uint8_t outputByte(uint8_t byte);

    // The last windowSize bytes given; byte number p lies at p & windowMask. A slot is read only
    // after it was written.
    std::unique_ptr<uint8_t[]> window;
    uint32_t position = 0; // bytes given since construction, modulo 2^32
    SymbolStats stats;
    // Per hash value, the window index where the latest 5-byte sequence with that hash began.
    std::unique_ptr<uint16_t[]> hashTable;
    CommStreamEncryption* encryption;
};

#endif
