#ifndef rovazuz2a_plibidmap_h_included
#define rovazuz2a_plibidmap_h_included

#include <cstdint>
#include <memory>

// Hands out 32-bit ids (never 0) for items and finds an item by its id with one multiplication,
// a mask and a comparison: every id sits in exactly its own slot, (id * 214013) & (size - 1), and
// the table doubles before it gets half full. Not locked: its owner serialises every call.
class _PlibIdMapBase
{
public:
    struct Item
    {
        uint32_t id; // 0 = free slot
        void* item;
    };

    _PlibIdMapBase(uint32_t generator, int bits);
    _PlibIdMapBase(const _PlibIdMapBase&) = delete;
    _PlibIdMapBase& operator=(const _PlibIdMapBase&) = delete;

    uint32_t add(void* item);
    // Null for id 0 and for an id whose slot holds no item or another id.
    void* find(uint32_t id) const;
    // PAssert when the slot is free or holds another id (a stale id never unmaps a newer item).
    void remove(uint32_t id);

    int size() const { return count; }
    uint32_t generator() const { return Generator; }
    uint32_t slots() const { return 1u << bits; }
    const Item& slotAt(uint32_t i) const { return table[i]; }

    static uint32_t slotOf(uint32_t id, int bits) { return (id * 214013u) & ((1u << bits) - 1); }

private:
    void _rehash();

    uint32_t Generator;
    int bits;
    std::unique_ptr<Item[]> table;
    int count = 0;
};

// The typed face; T is a pointer type. The map never owns the items.
template <class T>
class PlibIdMap : private _PlibIdMapBase
{
public:
    // The table has 2^bits slots at first; generator is the id before the first one handed out.
    PlibIdMap(uint32_t generator, int bits = 8) : _PlibIdMapBase(generator, bits) {}

    uint32_t add(T item) { return _PlibIdMapBase::add(static_cast<void*>(item)); }
    T find(uint32_t id) const { return static_cast<T>(_PlibIdMapBase::find(id)); }
    using _PlibIdMapBase::generator;
    using _PlibIdMapBase::remove;
    using _PlibIdMapBase::size;
    using _PlibIdMapBase::slots;

    // Visits the used slots in index order: f(id, item).
    template <class F>
    void forEach(F f) const
    {
        for (uint32_t i = 0; i < slots(); ++i) {
            const Item& slot = slotAt(i);
            if (slot.id != 0)
                f(slot.id, static_cast<T>(slot.item));
        }
    }
};

#endif
