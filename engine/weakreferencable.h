#ifndef engine_weakreferencable_h_included
#define engine_weakreferencable_h_included

#include <memory>

#include "plib/perror.h"

namespace cocos2d
{
// The base of every object that others may reference without owning: each object has a self cell of
// its own, shared with its holders, that points back at it while it lives and holds null from the
// start of this base's destruction on. No virtual operation. Main thread only.
class WeakReferencable
{
public:
    struct Cell
    {
        WeakReferencable* self;
    };

    // Two allocations: the cell, then its control block (the cell is freed when that one fails).
    WeakReferencable() : cell(new Cell{this}) {}
    ~WeakReferencable() { cell->self = nullptr; }
    // A copy would share the source's cell.
    WeakReferencable(const WeakReferencable&) = delete;
    WeakReferencable& operator=(const WeakReferencable&) = delete;

    // What a holder copies.
    const std::shared_ptr<Cell>& weakCell() const { return cell; }

private:
    std::shared_ptr<Cell> cell;
};
}

// A non-owning typed reference to a WeakReferencable object: test isAlive before each use; using a
// holder whose target is gone is an assertion.
template<class T>
class WeakPtr
{
public:
    WeakPtr() = default;
    explicit WeakPtr(T* object) { reset(object); }

    void reset(T* object = nullptr)
    {
        cell = object ? object->weakCell() : nullptr;
        target = object;
    }

    bool isAlive() const { return cell && cell->self; }
    // The target while it lives, else null.
    T* get() const { return isAlive() ? target : nullptr; }
    // The address the holder was taken from, alive or not (an identity for ordering only).
    T* address() const { return target; }
    T* operator->() const { return &**this; }
    T& operator*() const
    {
        if (!isAlive())
            throw PAssert("", "gui/cocos/CocosRef", 61);
        return *target;
    }

private:
    std::shared_ptr<cocos2d::WeakReferencable::Cell> cell;
    T* target = nullptr;
};

#endif
