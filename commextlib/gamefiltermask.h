#ifndef commextlib_gamefiltermask_h_included
#define commextlib_gamefiltermask_h_included

#include <cstdint>

class CommMsgBody;
class CommMsgParser;

// The lobby's 96-bit game filter mask: bit n is bit n mod 32 of word n div 32. A plain value,
// copied and compared as its three words; nothing allocates.
class GameFilterMask
{
public:
    static constexpr int numWords = 3;

    constexpr GameFilterMask() = default;
    constexpr GameFilterMask(uint32_t w0, uint32_t w1, uint32_t w2) : words{w0, w1, w2} {}

    constexpr GameFilterMask& operator&=(const GameFilterMask& other)
    {
        for (int i = 0; i < numWords; ++i)
            words[i] &= other.words[i];
        return *this;
    }
    constexpr GameFilterMask& operator|=(const GameFilterMask& other)
    {
        for (int i = 0; i < numWords; ++i)
            words[i] |= other.words[i];
        return *this;
    }
    constexpr GameFilterMask& operator^=(const GameFilterMask& other)
    {
        for (int i = 0; i < numWords; ++i)
            words[i] ^= other.words[i];
        return *this;
    }
    constexpr GameFilterMask operator~() const { return GameFilterMask(~words[0], ~words[1], ~words[2]); }
    constexpr bool operator==(const GameFilterMask& other) const = default;

    constexpr bool notEmpty() const { return (words[0] | words[1] | words[2]) != 0; }
    // True when the other mask has a bit and all its bits are set here; false for the empty mask.
    constexpr bool includes(const GameFilterMask& other) const
    {
        GameFilterMask common = other;
        common &= *this;
        return other.notEmpty() && common == other;
    }

    // The three words in order; a word past the end of an older, shorter body reads as 0.
    void parse(CommMsgParser& parser);
    void compose(CommMsgBody& body) const;

    uint32_t words[numWords] = {0, 0, 0};
};

// The empty mask; its complement is the full mask.
inline constexpr GameFilterMask GAME_FILTER_NONE{};

#endif
