#include "gui/i18n/i18n_keyhash.h"

#include <bit>
#include <cstring>

#include "plib/perror.h"

namespace
{
constexpr uint64_t mixFactor = 0x9E3779B97F4A7C15ull;

uint64_t mix(uint64_t h, uint64_t word)
{
    h = (h ^ word) * mixFactor;
    return h ^ (h >> 29);
}

// Eight bytes at a time: the keys share long prefixes and differ late, so every byte counts.
uint32_t hashOf(const char* key, size_t length)
{
    uint64_t h = length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t word;
        memcpy(&word, key + i, 8);
        h = mix(h, word);
    }
    uint64_t tail = 0;
    memcpy(&tail, key + i, length - i);
    h = mix(h, tail);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}
}

I18nKeyHash::I18nKeyHash(std::span<const PMsgKey> rows) : keys(rows)
{
    PASSERT(rows.size() < UINT32_MAX / 2);
    // At most half the slots in use keeps the probe runs short.
    const size_t capacity = std::bit_ceil(std::max<size_t>(8, rows.size() * 2));
    slots.assign(capacity, Slot{0, 0});
    mask = static_cast<uint32_t>(capacity - 1);
    for (uint32_t row = 0; row < rows.size(); ++row)
    {
        const char* name = rows[row].name;
        const size_t length = strlen(name);
        if (find(name, length).table) // a repeated name keeps its first row
            continue;
        const uint32_t hash = hashOf(name, length);
        uint32_t at = hash & mask;
        while (slots[at].row)
            at = (at + 1) & mask;
        slots[at] = Slot{hash, row + 1};
    }
}

CliMsgId I18nKeyHash::find(const char* key, size_t length) const
{
    if (slots.empty())
        return CliMsgId();
    const uint32_t hash = hashOf(key, length);
    for (uint32_t at = hash & mask; slots[at].row; at = (at + 1) & mask)
    {
        if (slots[at].hash != hash)
            continue;
        const PMsgKey& row = keys[slots[at].row - 1];
        if (strncmp(row.name, key, length) == 0 && row.name[length] == 0)
            return row.id;
    }
    return CliMsgId();
}
