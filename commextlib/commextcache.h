#ifndef commextlib_commextcache_h_included
#define commextlib_commextcache_h_included

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "commextlib/commextcommon.h"
#include "commextlib/commextobject.h"
#include "plib/pcriticalsection.h"
#include "plib/perror.h"
#include "plib/pstring.h"
#include "rovazuz2a/plibidmap.h"

// A cache of objects for server-style code, grouped in named object types with UINT32 or string
// keys. Every item has a handle. A type with a maximum evicts its least recently used unlocked
// items when an add finds it over the maximum. The owner derives and is told before the cache
// deletes an item's object. Any thread may call; one recursive mutex guards everything, and the
// notifications and destructors run under it.
class CommExtCache
{
public:
    struct _CommExtCacheItem;
    class _CommExtCacheTypeMap;

    using _IntKeys = std::map<uint32_t, _CommExtCacheItem*>;
    using _StringKeys = std::map<PString, _CommExtCacheItem*, CommExtTextLess>;
    using _KeyPos = std::variant<_IntKeys::iterator, _StringKeys::iterator>;
    using _Items = PlibIdMap<_CommExtCacheItem*>;

    // One cached item. An item is locked while anybody reads, waits to write, holds it
    // exclusively or has attached extra data; locked items are never evicted or released.
    struct _CommExtCacheItem
    {
        static constexpr uintptr_t noWritePtr = ~uintptr_t(0);

        uint32_t itemId = 0;
        std::unique_ptr<CommExtObject> obj;
        uintptr_t writePtr = noWritePtr;
        std::unique_ptr<CommExtObject> extData;
        std::map<uint32_t, void*> readAccess;
        std::deque<uint32_t> writeWaiting; // first in, first out
        uint32_t exclusiveAccess = 0;
        std::optional<std::list<uint32_t>::iterator> lruPos; // none outside the recency order
        _CommExtCacheTypeMap* typeMap = nullptr;
        bool ready = false;
        _KeyPos keyPos;

        bool isLocked() const
        {
            return !readAccess.empty() || !writeWaiting.empty() || exclusiveAccess != 0 || extData;
        }
        uint32_t intKey() const { return std::get<_IntKeys::iterator>(keyPos)->first; }
        const char* stringKey() const { return std::get<_StringKeys::iterator>(keyPos)->first.c_str(); }
    };

    // The items of one object type. The base answers the operations of both key kinds with an
    // assertion failure; each derived map implements its own kind.
    class _CommExtCacheTypeMap
    {
    public:
        enum KeyKind
        {
            intKeyKind = 1,
            stringKeyKind = 2
        };

        _CommExtCacheTypeMap(const char* name_, uint32_t maxItems_, CommExtCache& cache_)
            : maxItems(maxItems_), name(name_), cache(&cache_)
        {
        }
        _CommExtCacheTypeMap(const _CommExtCacheTypeMap&) = delete;
        _CommExtCacheTypeMap& operator=(const _CommExtCacheTypeMap&) = delete;

        virtual int keyKind() const = 0;
        // noTouch keeps the recency order as it is.
        virtual _CommExtCacheItem* findItem(uint32_t, bool) { PASSERT(false); return nullptr; }
        virtual _CommExtCacheItem* findItem(const char*, bool) { PASSERT(false); return nullptr; }
        // Evicts as the maximum asks, then adds an empty item under the key.
        virtual _CommExtCacheItem* addItem(_Items&, uint32_t) { PASSERT(false); return nullptr; }
        virtual _CommExtCacheItem* addItem(_Items&, const char*) { PASSERT(false); return nullptr; }
        // Nothing when the key has no item.
        virtual void removeItem(_Items&, uint32_t) { PASSERT(false); }
        virtual void removeItem(_Items&, const char*) { PASSERT(false); }
        // Tells the owner (with the handle), then deletes the item and its object and extra data.
        virtual void deleteItem(_Items&, _CommExtCacheItem*) { PASSERT(false); }
        virtual size_t size() const { PASSERT(false); return 0; }

        std::list<uint32_t> lruList; // least recently used first
        uint32_t maxItems;           // 0: no limit and no recency order
        PString name;
        CommExtCache* cache;

    protected:
        // Not virtual: a map is deleted as its derived kind, which deletes its items without
        // telling the owner.
        ~_CommExtCacheTypeMap() = default;
    };

    template <class Keys>
    class _KeyedTypeMap;
    class _CommExtIntCacheTypeMap;
    class _CommExtStringCacheTypeMap;

    // A cursor over one type's items in key order.
    class iterator
    {
    public:
        iterator(_CommExtCacheTypeMap* typeMap_, _KeyPos pos_) : typeMap(typeMap_), pos(pos_) {}
        bool atEnd() const;
        void next();
        _CommExtCacheItem* item() const;

        _CommExtCacheTypeMap* typeMap;
        _KeyPos pos;
    };

    CommExtCache();
    // Deletes the remaining items and their objects without telling the owner, who is gone.
    virtual ~CommExtCache();
    CommExtCache(const CommExtCache&) = delete;
    CommExtCache& operator=(const CommExtCache&) = delete;

    // Called, under the cache's mutex, before the object of an item is deleted: at eviction with
    // the item's key, at removal and release with the item's handle (UINT32 form for both kinds).
    // obj may be null. Must not wait for another thread that uses the cache.
    virtual void onRemoveObject(const char* type, uint32_t key, CommExtObject* obj) = 0;
    virtual void onRemoveObject(const char* type, const char* key, CommExtObject* obj) = 0;

    // Registering a name twice fails an assertion. maxItems 0: no limit.
    void addIntObjectType(const char* type, uint32_t maxItems);
    void addStringObjectType(const char* type, uint32_t maxItems);
    // Takes effect at the next add.
    void changeMaxObjectType(const char* type, uint32_t maxItems);
    bool hasObjectType(const char* type);
    bool _isStringType(const char* type);
    // 0 for a type that is not registered.
    uint32_t getTypeSize(const char* type);

    // Keys are never 0 or null. The returned items stay valid until evicted, removed or released.
    _CommExtCacheItem* _addItem(const char* type, uint32_t key);
    _CommExtCacheItem* _addItem(const char* type, const char* key);
    // Moves the item to the most recently used end.
    _CommExtCacheItem* _findItem(const char* type, uint32_t key);
    _CommExtCacheItem* _findItem(const char* type, const char* key);
    // Leaves the recency order alone.
    _CommExtCacheItem* _peekItem(const char* type, uint32_t key);
    _CommExtCacheItem* _peekItem(const char* type, const char* key);
    _CommExtCacheItem* _getItemById(uint32_t handle);
    // Removes the item whatever its lock state; nothing when there is none.
    void _removeItem(const char* type, uint32_t key);
    void _removeItem(const char* type, const char* key);
    void _removeItemById(uint32_t handle);

    // Key is uint32_t or PString, matching the type's key kind.
    template <class Key>
    iterator begin(const char* type);
    // Appends the keys in key order; the vector is not cleared.
    void _getAllItems(const char* type, std::vector<uint32_t>& keys);
    void _getAllItems(const char* type, std::vector<PString>& keys);
    // Removes every unlocked item of the type.
    void _releaseCache(const char* type);

    void printStat();
    void printStat(uint32_t handle);

private:
    // Type maps are deleted as what they are: the base has no virtual destructor.
    struct _TypeMapDelete
    {
        void operator()(_CommExtCacheTypeMap* typeMap) const;
    };
    using _Types = std::map<PString, std::unique_ptr<_CommExtCacheTypeMap, _TypeMapDelete>, CommExtTextLess>;

    template <class TypeMap>
    void _addObjectType(const char* operation, const char* type, uint32_t maxItems);
    // Null when the name is not registered.
    _CommExtCacheTypeMap* _lookup(const char* type);
    // The registered type, else "CommExtCache::<operation>: Object type <type> not found" and an
    // assertion failure.
    _CommExtCacheTypeMap& _type(const char* type, const char* operation);
    // The same for a type of the map's key kind; a type of the other kind counts as not found.
    template <class TypeMap>
    TypeMap& _typeOfKind(const char* type, const char* operation);
    template <class Key>
    _CommExtCacheItem* _find(const char* type, Key key, bool noTouch);
    template <class Key>
    void _getAll(const char* type, std::vector<Key>& keys);

    _Items items;
    _Types types;
    PCriticalSection cs;
};

#endif
