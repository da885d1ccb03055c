#include "rovazuz2a/commlzhl.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "plib/perror.h"
#include "rovazuz2a/commlzhlencoder.h"
#include "rovazuz2a/commstreamencryption.h"

namespace
{
constexpr int symbolCount = CommLZHLEncoder::symbolCount;
constexpr int tableFollows = CommLZHLEncoder::tableFollowsSymbol;
constexpr int endOfFrame = CommLZHLEncoder::endOfBlockSymbol;
constexpr int groupCount = 16;
constexpr int maxGroupBits = 8;
constexpr int maxCodeBits = 4 + maxGroupBits;
constexpr int rebuildBits = maxCodeBits + groupCount + maxGroupBits; // 272, then the unary counts
constexpr int maxGroupPositions = 528;
constexpr uint32_t minMatch = 4;
constexpr uint32_t maxMatch = 521;
constexpr uint32_t maxLiteralRun = 64;

// The two windows: distances split into a high part of at most 7 bits and lowBits low bits.
struct Variant
{
    uint32_t windowSize;
    int lowBits;
    int hashShift; // slot = (H * 214013 + 2531011) >> hashShift, windowSize / 2 slots
};
constexpr Variant wideVariant = {32768, 8, 18};
constexpr Variant narrowVariant = {16384, 7, 19};

// Match lengths above 11: symbol 264 + k carries k + 1 extra bits over the excess base.
struct LengthClass
{
    int symbol;
    int extraBits;
    uint32_t base; // of the excess, length - 4
};
constexpr LengthClass lengthClasses[] = {
    {264, 1, 8}, {265, 2, 10}, {266, 3, 14}, {267, 4, 22}, {268, 5, 38}, {269, 6, 70}, {270, 7, 134}, {271, 8, 262},
};

// The high part of a distance: a 3-bit prefix (the row) and extra bits over the base.
struct DistancePrefix
{
    int extraBits;
    uint32_t base;
};
constexpr DistancePrefix distancePrefixes[] = {{0, 0}, {0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}};

[[noreturn]] void encoderError()
{
    throw PInternalError("Encoder");
}

[[noreturn]] void frameError()
{
    throw PInternalError("CommLZHL: error decompressing frame");
}

// Both sides reorder the symbols the same way: count descending, the larger symbol first on equal
// counts; then every count is halved. sortedCounts receives the counts in the new order, unhalved.
void sortSymbols(int16_t* counts, uint16_t* order, int32_t* sortedCounts)
{
    uint32_t keys[symbolCount];
    for (int s = 0; s < symbolCount; ++s)
        keys[s] = static_cast<uint32_t>(static_cast<uint16_t>(counts[s])) << 16 | static_cast<uint32_t>(s);
    std::sort(keys, keys + symbolCount, std::greater<uint32_t>());
    for (int q = 0; q < symbolCount; ++q) {
        order[q] = static_cast<uint16_t>(keys[q]);
        if (sortedCounts)
            sortedCounts[q] = static_cast<int32_t>(keys[q] >> 16);
    }
    for (int s = 0; s < symbolCount; ++s)
        counts[s] = static_cast<int16_t>(counts[s] >> 1);
}

// Keeps the bit counts ascending as they are chosen.
struct AscendingList
{
    int values[groupCount];
    int size = 0;
    void insert(int v)
    {
        int i = size++;
        for (; i > 0 && values[i - 1] > v; --i)
            values[i] = values[i - 1];
        values[i] = v;
    }
};

// The group bit counts for counts c in the new order: fourteen groups that each take about an even
// share of what is left, then the cheapest split of the rest into two.
void chooseGroupBits(const int32_t* c, int* bits)
{
    int64_t total = 0;
    for (int q = 0; q < symbolCount; ++q)
        total += c[q];
    AscendingList list;
    int pos = 0;
    int64_t taken = 0;
    for (int j = 0; j < groupCount - 2; ++j) {
        if (pos >= symbolCount) {
            list.insert(0);
            continue;
        }
        const int64_t avg = (total - taken) / (groupCount - j);
        int64_t previous = 0;
        int64_t sum = 0;
        int i = 0;
        for (;; ++i) {
            const int already = i == 0 ? 0 : 1 << (i - 1);
            const int bound = pos + (1 << i) + already;
            const int size = bound > symbolCount ? symbolCount - pos : 1 << i;
            previous = sum;
            for (int q = already; q < size; ++q)
                sum += c[pos + q];
            if (i == maxGroupBits || bound > symbolCount || sum > avg)
                break;
        }
        int chosen = i;
        if (i == 0) {
            chosen = 0;
        } else if (std::abs(previous - avg) <= std::abs(sum - avg)) {
            chosen = i - 1;
            sum = previous;
        }
        list.insert(chosen);
        taken += sum;
        pos += 1 << chosen;
    }
    int g = 0;
    int h = 0;
    if (pos < symbolCount) {
        int64_t rest = 0;
        for (int q = pos; q < symbolCount; ++q)
            rest += c[q];
        int64_t best = INT32_MAX;
        int64_t w = 0;
        int summed = 0;
        for (int l = 0;; ++l) {
            const int size = 1 << l;
            for (; summed < size; ++summed)
                w += c[pos + summed];
            const int r = symbolCount - pos - size;
            const int b = r <= 1 ? 0 : std::bit_width(static_cast<unsigned>(r - 1));
            if (l <= maxGroupBits && b <= maxGroupBits) {
                const int64_t cost = l * w + b * (rest - w);
                if (cost >= best)
                    break;
                best = cost;
                g = l;
                h = b;
            }
            if (pos + size + 2 * size > symbolCount)
                break;
        }
    }
    list.insert(g);
    list.insert(h);
    std::copy(list.values, list.values + groupCount, bits);
}

// First order position of each group.
void groupPositions(const int* bits, int* first)
{
    int pos = 0;
    for (int k = 0; k < groupCount; ++k) {
        first[k] = pos;
        pos += 1 << bits[k];
    }
}

// Worst case of a frame: every symbol a longest code, a code rebuild before every 4096th.
size_t worstCaseSize(size_t n)
{
    const size_t symbols = n + 1;
    const size_t rebuilds = (symbols + CommLZHLEncoder::recalculationInterval - 1) /
                            static_cast<size_t>(CommLZHLEncoder::recalculationInterval);
    return (symbols * maxCodeBits + rebuilds * rebuildBits + 7) / 8;
}
}

// The sending side: the encoder state, with the window and hash table widened for the 32 KB variant.
class CommLZHL::Compressor
{
public:
    Compressor(const Variant& v, CommStreamEncryption* encryption) : variant(v), state(encryption)
    {
        if (v.windowSize != CommLZHLEncoder::windowSize) {
            state.window = std::make_unique<uint8_t[]>(v.windowSize);
            state.hashTable = std::make_unique_for_overwrite<uint16_t[]>(v.windowSize / 2);
            std::fill_n(state.hashTable.get(), v.windowSize / 2, CommLZHLEncoder::noPosition);
        } else {
            std::fill_n(state.window.get(), v.windowSize, 0);
        }
    }

    // Without mayRestore a frame that outgrows capacity throws "Encoder"; with it the state is
    // restored and 0 returned.
    size_t compress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, bool mayRestore);

private:
    // What a frame changes: the dictionary, the hash table and the code statistics.
    struct Saved
    {
        std::unique_ptr<uint8_t[]> window;
        std::unique_ptr<uint16_t[]> hashTable;
        int16_t counts[symbolCount];
        CommLZHLEncoder::Symbol symbols[symbolCount];
        int32_t countdown;
        uint32_t position;
    };
    void save();
    void restore();

    uint32_t slotOf(uint32_t h) const { return (h * 214013u + 2531011u) >> variant.hashShift; }
    void putBits(uint32_t value, int count)
    {
        bitBuf = bitBuf << count | value;
        bitCount += count;
        if (bitCount >= 16) {
            bitCount -= 16;
            putByte(static_cast<uint8_t>(bitBuf >> (bitCount + 8)));
            putByte(static_cast<uint8_t>(bitBuf >> bitCount));
        }
    }
    // Past the capacity bytes are only counted; the frame is then refused as a whole.
    void putByte(uint8_t byte)
    {
        if (out == outEnd)
            overflow = true;
        else
            *out++ = byte;
    }
    void flushBits()
    {
        for (; bitCount > 0; bitCount -= 8) {
            const uint32_t byte = bitCount >= 8 ? bitBuf >> (bitCount - 8) : bitBuf << (8 - bitCount);
            putByte(static_cast<uint8_t>(byte));
        }
        bitCount = 0;
    }
    void codeSymbol(int s);
    void rebuild();
    void codeLiterals(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            codeSymbol(p[i]);
    }
    void codeMatch(uint32_t length, uint32_t distance);
    void append(const uint8_t* p, size_t n);

    const Variant& variant;
    CommLZHLEncoder state;
    uint16_t order[symbolCount];
    uint8_t* out = nullptr;
    uint8_t* outEnd = nullptr;
    bool overflow = false;
    uint32_t bitBuf = 0;
    int bitCount = 0;
    std::unique_ptr<Saved> saved; // made at the first frame that may not fit
};

void CommLZHL::Compressor::save()
{
    if (!saved) {
        saved = std::make_unique<Saved>();
        saved->window = std::make_unique_for_overwrite<uint8_t[]>(variant.windowSize);
        saved->hashTable = std::make_unique_for_overwrite<uint16_t[]>(variant.windowSize / 2);
    }
    std::copy_n(state.window.get(), variant.windowSize, saved->window.get());
    std::copy_n(state.hashTable.get(), variant.windowSize / 2, saved->hashTable.get());
    std::copy_n(state.stats.counts.get(), symbolCount, saved->counts);
    std::copy_n(state.stats.symbols.get(), symbolCount, saved->symbols);
    saved->countdown = state.stats.countdown;
    saved->position = state.position;
}

void CommLZHL::Compressor::restore()
{
    std::copy_n(saved->window.get(), variant.windowSize, state.window.get());
    std::copy_n(saved->hashTable.get(), variant.windowSize / 2, state.hashTable.get());
    std::copy_n(saved->counts, symbolCount, state.stats.counts.get());
    std::copy_n(saved->symbols, symbolCount, state.stats.symbols.get());
    state.stats.countdown = saved->countdown;
    state.position = saved->position;
}

void CommLZHL::Compressor::codeSymbol(int s)
{
    CommLZHLEncoder::SymbolStats& stats = state.stats;
    if (stats.countdown-- <= 1)
        rebuild();
    ++stats.counts[s];
    const CommLZHLEncoder::Symbol& code = stats.symbols[s];
    if (code.length < 0)
        encoderError();
    putBits(code.code, code.length);
}

void CommLZHL::Compressor::rebuild()
{
    CommLZHLEncoder::SymbolStats& stats = state.stats;
    stats.countdown = 2;
    codeSymbol(tableFollows);
    int32_t sorted[symbolCount];
    sortSymbols(stats.counts.get(), order, sorted);
    stats.countdown = CommLZHLEncoder::recalculationInterval;
    int bits[groupCount];
    chooseGroupBits(sorted, bits);
    int previous = 0;
    for (int b : bits) {
        if (b > maxGroupBits || b < previous)
            encoderError();
        putBits(1, b - previous + 1);
        previous = b;
    }
    int first[groupCount];
    groupPositions(bits, first);
    for (int s = 0; s < symbolCount; ++s)
        stats.symbols[s].length = -1;
    for (int k = 0; k < groupCount; ++k) {
        const int size = std::min(1 << bits[k], symbolCount - first[k]);
        for (int j = 0; j < size; ++j)
            stats.symbols[order[first[k] + j]] = {static_cast<int16_t>(bits[k] + 4),
                                                  static_cast<uint16_t>(k << bits[k] | j)};
    }
}

void CommLZHL::Compressor::codeMatch(uint32_t length, uint32_t distance)
{
    const uint32_t excess = length - minMatch;
    if (excess < lengthClasses[0].base) {
        codeSymbol(CommLZHLEncoder::firstMatchSymbol + static_cast<int>(excess));
    } else {
        const LengthClass& lc = lengthClasses[std::bit_width(excess - 6) - 2];
        codeSymbol(lc.symbol);
        putBits(excess - lc.base, lc.extraBits);
    }
    const uint32_t high = distance >> variant.lowBits;
    const int prefix = std::bit_width(high);
    putBits(static_cast<uint32_t>(prefix), 3);
    putBits(high - distancePrefixes[prefix].base, distancePrefixes[prefix].extraBits);
    putBits(distance & ((1u << variant.lowBits) - 1), variant.lowBits);
}

void CommLZHL::Compressor::append(const uint8_t* p, size_t n)
{
    const uint32_t mask = variant.windowSize - 1;
    for (size_t i = 0; i < n; ++i)
        state.window[(state.position + i) & mask] = p[i];
    state.position += static_cast<uint32_t>(n);
}

size_t CommLZHL::Compressor::compress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, bool mayRestore)
{
    const bool restorable = mayRestore && worstCaseSize(n) > capacity;
    if (restorable)
        save();
    out = dst;
    outEnd = dst + capacity;
    overflow = false;
    bitBuf = 0;
    bitCount = 0;
    const uint32_t mask = variant.windowSize - 1;
    uint8_t* window = state.window.get();
    uint16_t* table = state.hashTable.get();
    // The hash of a position near the end sees zeros past the source, never memory beyond it.
    auto at = [src, n](size_t i) -> uint32_t { return i < n ? src[i] : 0; };
    auto roll = [](uint32_t h, uint32_t leaving, uint32_t entering) {
        return std::rotl(h ^ std::rotl(leaving, 25) ^ entering, 5);
    };

    uint32_t h = 0;
    if (n >= 5) {
        for (size_t i = 0; i < 5; ++i)
            h = std::rotl(h ^ src[i], 5);
    }
    size_t c = 0;
    while (n - c >= 5) {
        const size_t len = n - c;
        const size_t maxLit = std::min<size_t>(len - 5, maxLiteralRun);
        for (size_t i = 0;; ++i) {
            const uint8_t* s = src + c + i;
            const uint16_t here = static_cast<uint16_t>(state.position & mask);
            const uint32_t slot = slotOf(h);
            const uint16_t candidate = table[slot];
            table[slot] = here;
            if (candidate != CommLZHLEncoder::noPosition && candidate != here) {
                const uint32_t distance = (here - candidate) & mask;
                const size_t limit = std::min<size_t>({distance, len - i, maxMatch});
                size_t length = 0;
                while (length < limit && s[length] == window[(candidate + length) & mask])
                    ++length;
                if (length == distance) {
                    const size_t overlapLimit = std::min<size_t>(maxMatch, len - i);
                    while (length < overlapLimit && s[length] == s[length - distance])
                        ++length;
                }
                if (length >= minMatch) {
                    codeLiterals(src + c, i);
                    codeMatch(static_cast<uint32_t>(length), distance);
                    for (size_t q = 0; q < length; ++q) {
                        h = roll(h, s[q], at(c + i + q + 5));
                        if (q + 1 < length)
                            table[slotOf(h)] = static_cast<uint16_t>((here + q + 1) & mask);
                    }
                    append(s, length);
                    c += i + length;
                    break;
                }
            }
            if (i == maxLit) {
                if (len > maxLiteralRun) {
                    codeLiterals(src + c, i);
                    c += i;
                } else {
                    append(s, n - (c + i));
                    codeLiterals(src + c, n - c);
                    c = n;
                }
                break;
            }
            append(s, 1);
            h = roll(h, s[0], s[5]);
        }
    }
    if (c < n) {
        append(src + c, n - c);
        codeLiterals(src + c, n - c);
    }
    codeSymbol(endOfFrame);
    flushBits();
    if (overflow) {
        if (!restorable)
            encoderError();
        restore();
        return 0;
    }
    // The key stream is taken only for a frame that goes out, one byte per byte, in order.
    for (uint8_t* p = dst; p != out; ++p)
        *p = state.outputByte(*p);
    return static_cast<size_t>(out - dst);
}

// The receiving side: it follows the peer's symbol order and groups.
class CommLZHL::Decompressor
{
public:
    Decompressor(const Variant& v, CommStreamEncryption* encryption_)
        : variant(v), window(std::make_unique<uint8_t[]>(v.windowSize)), encryption(encryption_)
    {
        int q = 0;
        for (const CommLZHLEncoder::SymbolRange& range : CommLZHLEncoder::initialSlotOrder) {
            for (int s = range.first; s <= range.last; ++s)
                order[q++] = static_cast<uint16_t>(s);
        }
        std::copy(std::begin(CommLZHLEncoder::initialGroupWidths), std::end(CommLZHLEncoder::initialGroupWidths),
                  bits);
        groupPositions(bits, first);
    }

    size_t decompress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n);

private:
    // With a key stream, source bytes are taken only as bits are needed, so no key-stream byte is
    // spent past the end symbol; without one, up to seven bytes come in one load.
    uint32_t getBits(int count)
    {
        if (bitCount < count) {
            if (!encryption && inEnd - in >= 8) {
                const int k = (63 - bitCount) >> 3;
                uint64_t word;
                memcpy(&word, in, sizeof word);
                bitBuf = bitBuf << (8 * k) | __builtin_bswap64(word) >> (64 - 8 * k);
                bitCount += 8 * k;
                in += k;
            }
            while (bitCount < count) {
                if (in == inEnd)
                    frameError();
                uint8_t byte = *in++;
                if (encryption)
                    byte = static_cast<uint8_t>(byte ^ encryption->nextReceiveByte());
                bitBuf = bitBuf << 8 | byte;
                bitCount += 8;
            }
        }
        bitCount -= count;
        return static_cast<uint32_t>(bitBuf >> bitCount) & ((1u << count) - 1);
    }
    void readTable();

    const Variant& variant;
    std::unique_ptr<uint8_t[]> window;
    uint64_t position = 0; // bytes decoded since construction
    int16_t counts[symbolCount] = {};
    uint16_t order[symbolCount];
    int bits[groupCount];
    int first[groupCount];
    CommStreamEncryption* encryption;
    const uint8_t* in = nullptr;
    const uint8_t* inEnd = nullptr;
    uint64_t bitBuf = 0;
    int bitCount = 0;
};

void CommLZHL::Decompressor::readTable()
{
    sortSymbols(counts, order, nullptr);
    int b = 0;
    int pos = 0;
    for (int k = 0; k < groupCount; ++k) {
        while (getBits(1) == 0) {
            // Past 9 bits the positions exceed what 16 groups may cover in any case.
            if (++b > maxGroupBits + 1)
                encoderError();
        }
        bits[k] = b;
        first[k] = pos;
        pos += 1 << b;
        if (pos > maxGroupPositions)
            encoderError();
    }
}

size_t CommLZHL::Decompressor::decompress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n)
{
    in = src;
    inEnd = src + n;
    bitBuf = 0;
    bitCount = 0;
    const uint32_t mask = variant.windowSize - 1;
    size_t written = 0;
    for (;;) {
        const int k = static_cast<int>(getBits(4));
        if (bits[k] > maxGroupBits)
            encoderError();
        const int pos = first[k] + static_cast<int>(getBits(bits[k]));
        if (pos >= symbolCount)
            frameError();
        const int s = order[pos];
        ++counts[s];
        if (s < 256) {
            if (written == capacity)
                frameError();
            dst[written++] = static_cast<uint8_t>(s);
            continue;
        }
        if (s == tableFollows) {
            readTable();
            continue;
        }
        if (s == endOfFrame)
            break;
        uint32_t excess = static_cast<uint32_t>(s - CommLZHLEncoder::firstMatchSymbol);
        if (s >= lengthClasses[0].symbol) {
            const LengthClass& lc = lengthClasses[s - lengthClasses[0].symbol];
            excess = lc.base + getBits(lc.extraBits);
        }
        const size_t length = excess + minMatch;
        const DistancePrefix& prefix = distancePrefixes[getBits(3)];
        const size_t distance =
            (prefix.base << variant.lowBits) + getBits(prefix.extraBits + variant.lowBits);
        if (distance == 0 || distance > position + written || capacity - written < length)
            frameError();
        size_t left = length;
        // Bytes of earlier frames come from the window, those of this frame from dst.
        for (; left > 0 && distance > written; --left, ++written)
            dst[written] = window[(position + written - distance) & mask];
        if (left > 0 && distance >= left) {
            memcpy(dst + written, dst + written - distance, left);
            written += left;
            left = 0;
        }
        for (; left > 0; --left, ++written)
            dst[written] = dst[written - distance];
    }
    // The last window's worth of bytes goes into the ring, in at most two pieces.
    const size_t keep = std::min<size_t>(written, variant.windowSize);
    const size_t at = (position + written - keep) & mask;
    const size_t firstPiece = std::min<size_t>(keep, variant.windowSize - at);
    if (keep != 0) {
        memcpy(window.get() + at, dst + written - keep, firstPiece);
        memcpy(window.get(), dst + written - keep + firstPiece, keep - firstPiece);
    }
    position += written;
    return written;
}

CommLZHL::CommLZHL(int variant, CommStreamEncryption* encryption)
{
    const Variant& v = variant == 16 ? wideVariant : narrowVariant;
    compressor = std::make_unique<Compressor>(v, encryption);
    decompressor = std::make_unique<Decompressor>(v, encryption);
}

CommLZHL::~CommLZHL() = default;

size_t CommLZHL::calcMaxBuf(size_t n)
{
    return n + n / 2 + 32;
}

size_t CommLZHL::calcMaxSource(size_t maxOut)
{
    size_t n = maxOut / 3 * 2 + 1;
    while (n > 0 && worstCaseSize(n) > maxOut)
        --n;
    return n;
}

size_t CommLZHL::calcWorstCase(size_t n)
{
    return worstCaseSize(n);
}

size_t CommLZHL::compress(uint8_t* dst, const uint8_t* src, size_t n)
{
    return compressor->compress(dst, calcMaxBuf(n), src, n, false);
}

size_t CommLZHL::compress(uint8_t* dst, size_t dstCapacity, const uint8_t* src, size_t n)
{
    return compressor->compress(dst, dstCapacity, src, n, false);
}

size_t CommLZHL::compressWithin(uint8_t* dst, size_t dstCapacity, const uint8_t* src, size_t n)
{
    return compressor->compress(dst, dstCapacity, src, n, true);
}

size_t CommLZHL::decompress(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n)
{
    return decompressor->decompress(dst, capacity, src, n);
}
