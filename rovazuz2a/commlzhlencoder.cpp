#include "rovazuz2a/commlzhlencoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "rovazuz2a/commstreamencryption.h"

namespace
{
using Symbol = CommLZHLEncoder::Symbol;

constexpr std::array<Symbol, CommLZHLEncoder::symbolCount> buildInitialCode()
{
    std::array<Symbol, CommLZHLEncoder::symbolCount> code{};
    for (Symbol& s : code)
        s = {-1, 0};
    int group = 0;
    int index = 0;
    for (const CommLZHLEncoder::SymbolRange& range : CommLZHLEncoder::initialSlotOrder) {
        for (int symbol = range.first; symbol <= range.last; ++symbol) {
            int width = CommLZHLEncoder::initialGroupWidths[group];
            if (index == 1 << width) {
                width = CommLZHLEncoder::initialGroupWidths[++group];
                index = 0;
            }
            code[symbol] = {static_cast<int16_t>(4 + width), static_cast<uint16_t>(group << width | index++)};
        }
    }
    return code;
}

constexpr std::array<Symbol, CommLZHLEncoder::symbolCount> initialCodeTable = buildInitialCode();
}

std::span<const Symbol, CommLZHLEncoder::symbolCount> CommLZHLEncoder::initialCode()
{
    return initialCodeTable;
}

CommLZHLEncoder::CommLZHLEncoder(CommStreamEncryption* encryption_)
    : window(std::make_unique_for_overwrite<uint8_t[]>(windowSize)),
      stats{std::make_unique<int16_t[]>(symbolCount), recalculationInterval,
            std::make_unique_for_overwrite<Symbol[]>(symbolCount)},
      hashTable(std::make_unique_for_overwrite<uint16_t[]>(hashSize)), encryption(encryption_)
{
    std::copy(initialCodeTable.begin(), initialCodeTable.end(), stats.symbols.get());
    std::fill_n(hashTable.get(), hashSize, noPosition);
}

uint32_t CommLZHLEncoder::hashIndex(const uint8_t* p)
{
    uint32_t h = 0;
    for (int i = 0; i < 5; ++i)
        h = std::rotl(h ^ p[i], 5);
    return (h * 214013u + 2531011u) >> 19;
}

uint8_t CommLZHLEncoder::outputByte(uint8_t byte)
{
    return encryption ? static_cast<uint8_t>(byte ^ encryption->nextSendByte()) : byte;
}
