#ifndef gui_appfeaturevisibility_tables_h_included
#define gui_appfeaturevisibility_tables_h_included

#include <cstddef>
#include <cstdint>

#include "plib/pstring.h"

// The name tables of the targeting rules, each sorted by name in byte order (names in lower case,
// looked up ignoring case).

inline constexpr size_t targetingUserKeywordCount = 53;
inline constexpr size_t targetingGameKeywordCount = 20;

// A name for bits of one of three words (0 the first, 1 the extended, 2 the third).
struct TargetingBitsRow
{
    const char* name;
    int word;
    uint64_t bits;
};

// A name for bits of one mask.
struct TargetingMaskRow
{
    const char* name;
    uint64_t bits;
};

// "no-deposit" forbids this account flag.
inline constexpr uint32_t targetingFirstDepositFlag = 0x100;

inline constexpr TargetingBitsRow targetingAccountFlags[] = {
    {"affiliate", 0, 0x80},
    {"banned", 0, 0x10},
    {"first-deposit", 0, targetingFirstDepositFlag},
    {"freemium", 1, 0x4000000000},
    {"real-money-ok", 0, 0x8},
    {"subsequent", 1, 0x4000000},
};

inline constexpr TargetingBitsRow targetingPrivileges[] = {
    {"admin", 0, 0x80},
    {"affiliate-do-not-pay", 1, 0x2000},
    {"beta-tester", 1, 0x2000000},
    {"play", 0, 0x1},
    {"premium", 2, 0x1C0000},
    {"safe-deposit", 1, 0x40000000},
    {"self-excluded", 0, 0x4000000},
    {"test-cashier", 0, 0x8000000},
};

// Kinds: 1 not a tournament, 2 scheduled, 4 lottery sit-and-go, 8 sit-and-go.
inline constexpr TargetingMaskRow targetingTournamentKinds[] = {
    {"all", 0xE}, {"any", 0xE}, {"no", 0x1}, {"none", 0x1}, {"rallo", 0x4}, {"scheduled", 0x2}, {"sitgo", 0x8},
};

// Bits of the lobby filter's game-variant mask. The Omaha group's bits run from 3 to 8 and each of
// its games but one has its own code; "omaha.hl.nl" names the remaining bit 6.
inline constexpr TargetingMaskRow targetingGameCodes[] = {
    {"3draw27.fl", 0x10000000},
    {"3draw27.nl", 0x4000000},
    {"3draw27.pl", 0x8000000},
    {"3stud", 0x400000},
    {"8game", 0x100000000},
    {"badugi.fl", 0x80000000},
    {"badugi.pl", 0x40000000},
    {"courchevel.hl.fl", 0x40000},
    {"courchevel.hl.nl", 0x10000},
    {"courchevel.hl.pl", 0x20000},
    {"courchevel.nl", 0x4000},
    {"courchevel.pl", 0x8000},
    {"draw", 0xFF800000},
    {"draw.fl", 0x2000000},
    {"draw.nl", 0x800000},
    {"draw.pl", 0x1000000},
    {"draw27.nl", 0x20000000},
    {"holdem", 0x7},
    {"holdem.fl", 0x4},
    {"holdem.mixed", 0x2000000000},
    {"holdem.nl", 0x1},
    {"holdem.nl.omaha.pl", 0x1000000000},
    {"holdem.omaha.pl", 0x800000000},
    {"holdem.pl", 0x2},
    {"horse", 0x200000000},
    {"hose", 0x400000000},
    {"mixed", 0xFF00400000},
    {"omaha", 0x1F8},
    {"omaha.fl", 0x20},
    {"omaha.hl.fl", 0x100},
    {"omaha.hl.mixed", 0x4000000000},
    {"omaha.hl.nl", 0x40},
    {"omaha.hl.pl", 0x80},
    {"omaha.mixed", 0x8000000000},
    {"omaha.nl", 0x8},
    {"omaha.pl", 0x10},
    {"omaha5", 0x7FE00},
    {"omaha5.hl.fl", 0x2000},
    {"omaha5.hl.nl", 0x800},
    {"omaha5.hl.pl", 0x1000},
    {"omaha5.nl", 0x200},
    {"omaha5.pl", 0x400},
    {"razz", 0x200000},
    {"stud", 0x80000},
    {"stud.hl", 0x100000},
};

template <class Row, size_t N>
constexpr bool targetingTableSorted(const Row (&table)[N])
{
    for (size_t i = 1; i < N; ++i) {
        const char* a = table[i - 1].name;
        const char* b = table[i].name;
        for (; *a && *a == *b; ++a, ++b) {
        }
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
            return false;
    }
    return true;
}
static_assert(targetingTableSorted(targetingAccountFlags));
static_assert(targetingTableSorted(targetingPrivileges));
static_assert(targetingTableSorted(targetingTournamentKinds));
static_assert(targetingTableSorted(targetingGameCodes));
static_assert(std::size(targetingGameCodes) == 45);

// The row of the name, found ignoring case; null when the table does not hold it.
template <class Row, size_t N>
const Row* findTargetingName(const Row (&table)[N], const char* name)
{
    size_t low = 0;
    size_t high = N;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = PString::compareIgnoreCase(table[middle].name, name);
        if (order == 0)
            return &table[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

#endif
