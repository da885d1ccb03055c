#include "rovazuz2a/plibidmap.h"

#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
// A hand-out that passes over this many used slots is worth a log line.
constexpr uint32_t collisionsLogged = 24;
}

_PlibIdMapBase::_PlibIdMapBase(uint32_t generator, int bits_)
    : Generator(generator), bits(bits_), table(new Item[size_t(1) << bits_]())
{
    PASSERT(bits_ > 0 && bits_ < 32);
}

uint32_t _PlibIdMapBase::add(void* item)
{
    ++count;
    if (static_cast<uint32_t>(count) >= (1u << (bits - 1)))
        _rehash();

    uint32_t k = Generator;
    uint32_t passed = 0;
    for (;;) {
        ++k;
        if (k == 0)
            continue;
        if (table[slotOf(k, bits)].id == 0)
            break;
        ++passed;
    }
    Generator = k;
    if (passed >= collisionsLogged)
        PLog("PlibIdMap: %d collisions occured", static_cast<int>(passed));
    table[slotOf(k, bits)] = Item{k, item};
    return k;
}

void* _PlibIdMapBase::find(uint32_t id) const
{
    if (id == 0)
        return nullptr;
    const Item& slot = table[slotOf(id, bits)];
    return slot.id == id ? slot.item : nullptr;
}

void _PlibIdMapBase::remove(uint32_t id)
{
    Item& slot = table[slotOf(id, bits)];
    PASSERT(slot.id != 0);
    PASSERT(slot.id == id);
    slot = Item{0, nullptr};
    --count;
}

void _PlibIdMapBase::_rehash()
{
    PLog("PlibIdMap: 1/2 capacity limit exceeded - rehashing");
    int newBits = bits + 1;
    std::unique_ptr<Item[]> newTable(new Item[size_t(1) << newBits]());
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        const Item& old = table[i];
        if (old.id == 0)
            continue;
        Item& target = newTable[slotOf(old.id, newBits)];
        PASSERT(target.id == 0);
        target = old;
    }
    table = std::move(newTable);
    bits = newBits;
    PLog("PlibIdMap: rehash completed");
}
