#include "commextlib/commextcache.h"

#include <type_traits>

#include "rovazuz2a/commidseed.h"

namespace
{
// How a key appears in log lines: a UINT32 key as a signed decimal, a string key as it is.
PString keyText(uint32_t key)
{
    return formatString("%d", static_cast<int>(key));
}
PString keyText(const char* key)
{
    return PString(key);
}

// The key of a map entry as the operations take it.
uint32_t keyArg(uint32_t key)
{
    return key;
}
const char* keyArg(const PString& key)
{
    return key.c_str();
}

bool isKey(uint32_t key)
{
    return key != 0;
}
bool isKey(const char* key)
{
    return key != nullptr;
}
} // namespace

// The item map of one key kind: every operation that both kinds share.
template <class Keys>
class CommExtCache::_KeyedTypeMap : public _CommExtCacheTypeMap
{
public:
    using KeyArg = std::conditional_t<std::is_same_v<Keys, _IntKeys>, uint32_t, const char*>;
    static constexpr KeyKind kind = std::is_same_v<Keys, _IntKeys> ? intKeyKind : stringKeyKind;

    using _CommExtCacheTypeMap::_CommExtCacheTypeMap;
    ~_KeyedTypeMap()
    {
        for (auto& entry : keys)
            delete entry.second;
    }

    int keyKind() const override { return kind; }
    size_t size() const override { return keys.size(); }
    void deleteItem(_Items& items, _CommExtCacheItem* item) override { _remove(items, item, name.c_str()); }

    _CommExtCacheItem* _find(KeyArg key, bool noTouch);
    _CommExtCacheItem* _add(_Items& items, KeyArg key);
    void _removeKey(_Items& items, KeyArg key);
    // Removal as the owner is told of it: with the handle, under notifyName.
    void _remove(_Items& items, _CommExtCacheItem* item, const char* notifyName);
    void _release(_Items& items, const char* notifyName);

    static typename Keys::iterator posOf(const _CommExtCacheItem* item)
    {
        return std::get<typename Keys::iterator>(item->keyPos);
    }

    Keys keys;

private:
    void _touch(_CommExtCacheItem* item);
    void _evict(_Items& items, KeyArg newKey);
    void _evictItem(_Items& items, _CommExtCacheItem* item);
};

class CommExtCache::_CommExtIntCacheTypeMap final : public _KeyedTypeMap<_IntKeys>
{
public:
    using _KeyedTypeMap::_KeyedTypeMap;
    using _CommExtCacheTypeMap::addItem;
    using _CommExtCacheTypeMap::findItem;
    using _CommExtCacheTypeMap::removeItem;
    _CommExtCacheItem* findItem(uint32_t key, bool noTouch) override { return _find(key, noTouch); }
    _CommExtCacheItem* addItem(_Items& items, uint32_t key) override { return _add(items, key); }
    void removeItem(_Items& items, uint32_t key) override { _removeKey(items, key); }
};

class CommExtCache::_CommExtStringCacheTypeMap final : public _KeyedTypeMap<_StringKeys>
{
public:
    using _KeyedTypeMap::_KeyedTypeMap;
    using _CommExtCacheTypeMap::addItem;
    using _CommExtCacheTypeMap::findItem;
    using _CommExtCacheTypeMap::removeItem;
    _CommExtCacheItem* findItem(const char* key, bool noTouch) override { return _find(key, noTouch); }
    _CommExtCacheItem* addItem(_Items& items, const char* key) override { return _add(items, key); }
    void removeItem(_Items& items, const char* key) override { _removeKey(items, key); }
};

namespace
{
template <class Key>
struct TypeMapOf;
template <>
struct TypeMapOf<uint32_t>
{
    using type = CommExtCache::_CommExtIntCacheTypeMap;
};
template <>
struct TypeMapOf<const char*>
{
    using type = CommExtCache::_CommExtStringCacheTypeMap;
};
template <>
struct TypeMapOf<PString>
{
    using type = CommExtCache::_CommExtStringCacheTypeMap;
};
} // namespace

// _KeyedTypeMap

template <class Keys>
CommExtCache::_CommExtCacheItem* CommExtCache::_KeyedTypeMap<Keys>::_find(KeyArg key, bool noTouch)
{
    auto pos = keys.find(key);
    if (pos == keys.end())
        return nullptr;
    if (!noTouch)
        _touch(pos->second);
    return pos->second;
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_touch(_CommExtCacheItem* item)
{
    if (maxItems == 0)
        return;
    // An item added while the type had no maximum joins the recency order when first used.
    if (!item->lruPos) {
        lruList.push_back(item->itemId);
        item->lruPos = std::prev(lruList.end());
        return;
    }
    if (lruList.back() != item->itemId)
        lruList.splice(lruList.end(), lruList, *item->lruPos);
}

template <class Keys>
CommExtCache::_CommExtCacheItem* CommExtCache::_KeyedTypeMap<Keys>::_add(_Items& items, KeyArg key)
{
    if (keys.find(key) != keys.end()) {
        PLog("CommExtCache::_addItem: Object %s/%s already exists", name.c_str(), keyText(key).c_str());
        PASSERT(false);
    }
    if (maxItems != 0 && keys.size() > maxItems)
        _evict(items, key);
    auto owned = std::make_unique<_CommExtCacheItem>();
    auto pos = keys.emplace(key, owned.get()).first;
    _CommExtCacheItem* item = owned.release();
    item->keyPos = pos;
    item->typeMap = this;
    item->itemId = items.add(item);
    if (maxItems != 0) {
        lruList.push_back(item->itemId);
        item->lruPos = std::prev(lruList.end());
    }
    return item;
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_evict(_Items& items, KeyArg newKey)
{
    for (auto it = lruList.begin(); it != lruList.end() && keys.size() > maxItems;) {
        const uint32_t handle = *it;
        ++it; // the entry goes when its item is evicted
        _CommExtCacheItem* item = items.find(handle);
        if (item && !item->isLocked())
            _evictItem(items, item);
        else
            PLog("CommExtCache::_addItem('%s',%s): to be removed item %08X is %s", name.c_str(),
                 keyText(newKey).c_str(), handle, item ? "locked" : "not found");
    }
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_evictItem(_Items& items, _CommExtCacheItem* item)
{
    const uint32_t handle = item->itemId;
    const auto pos = posOf(item);
    cache->onRemoveObject(name.c_str(), keyArg(pos->first), item->obj.get());
    item->obj.reset();
    if (item->lruPos)
        lruList.erase(*item->lruPos);
    keys.erase(pos);
    delete item;
    items.remove(handle);
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_removeKey(_Items& items, KeyArg key)
{
    auto pos = keys.find(key);
    if (pos != keys.end())
        _remove(items, pos->second, name.c_str());
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_remove(_Items& items, _CommExtCacheItem* item, const char* notifyName)
{
    const uint32_t handle = item->itemId;
    cache->onRemoveObject(notifyName, handle, item->obj.get());
    if (item->lruPos)
        lruList.erase(*item->lruPos);
    items.remove(handle);
    item->obj.reset();
    item->extData.reset();
    keys.erase(posOf(item));
    delete item;
}

template <class Keys>
void CommExtCache::_KeyedTypeMap<Keys>::_release(_Items& items, const char* notifyName)
{
    for (auto it = keys.begin(); it != keys.end();) {
        _CommExtCacheItem* item = it->second;
        PASSERT(posOf(item) == it);
        ++it;
        if (item->isLocked())
            continue;
        PASSERT(item->writePtr == _CommExtCacheItem::noWritePtr);
        _remove(items, item, notifyName);
    }
}

void CommExtCache::_TypeMapDelete::operator()(_CommExtCacheTypeMap* typeMap) const
{
    if (typeMap->keyKind() == _CommExtCacheTypeMap::intKeyKind)
        delete static_cast<_CommExtIntCacheTypeMap*>(typeMap);
    else
        delete static_cast<_CommExtStringCacheTypeMap*>(typeMap);
}

// iterator

namespace
{
template <class F>
decltype(auto) visitKeys(CommExtCache::_CommExtCacheTypeMap* typeMap, F f)
{
    if (typeMap->keyKind() == CommExtCache::_CommExtCacheTypeMap::intKeyKind)
        return f(static_cast<CommExtCache::_CommExtIntCacheTypeMap*>(typeMap)->keys);
    return f(static_cast<CommExtCache::_CommExtStringCacheTypeMap*>(typeMap)->keys);
}
} // namespace

bool CommExtCache::iterator::atEnd() const
{
    return visitKeys(typeMap, [this](auto& keys) {
        return std::get<typename std::remove_reference_t<decltype(keys)>::iterator>(pos) == keys.end();
    });
}

void CommExtCache::iterator::next()
{
    std::visit([](auto& p) { ++p; }, pos);
}

CommExtCache::_CommExtCacheItem* CommExtCache::iterator::item() const
{
    return std::visit([](auto& p) { return p->second; }, pos);
}

// CommExtCache

CommExtCache::CommExtCache() : items(commIdSeed())
{
}

CommExtCache::~CommExtCache() = default;

template <class TypeMap>
void CommExtCache::_addObjectType(const char* operation, const char* type, uint32_t maxItems)
{
    PLog("CommExtCache::%s('%s')", operation, type);
    PLock lock(cs);
    if (_lookup(type)) {
        PLog("CommExtCache::%s(%s) - Object already exists", operation, type);
        PASSERT(false);
    }
    types.emplace(PString(type), std::unique_ptr<_CommExtCacheTypeMap, _TypeMapDelete>(new TypeMap(type, maxItems, *this)));
}

void CommExtCache::addIntObjectType(const char* type, uint32_t maxItems)
{
    _addObjectType<_CommExtIntCacheTypeMap>("addIntObjectType", type, maxItems);
}

void CommExtCache::addStringObjectType(const char* type, uint32_t maxItems)
{
    _addObjectType<_CommExtStringCacheTypeMap>("addStringObjectType", type, maxItems);
}

CommExtCache::_CommExtCacheTypeMap* CommExtCache::_lookup(const char* type)
{
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second.get();
}

CommExtCache::_CommExtCacheTypeMap& CommExtCache::_type(const char* type, const char* operation)
{
    _CommExtCacheTypeMap* typeMap = _lookup(type);
    if (!typeMap) {
        PLog("CommExtCache::%s: Object type %s not found", operation, type);
        PASSERT(false);
    }
    return *typeMap;
}

template <class TypeMap>
TypeMap& CommExtCache::_typeOfKind(const char* type, const char* operation)
{
    _CommExtCacheTypeMap* typeMap = _lookup(type);
    if (!typeMap || typeMap->keyKind() != TypeMap::kind) {
        PLog("CommExtCache::%s: Object type %s not found", operation, type);
        PASSERT(false);
    }
    return static_cast<TypeMap&>(*typeMap);
}

void CommExtCache::changeMaxObjectType(const char* type, uint32_t maxItems)
{
    PLog("CommExtCache::changeMaxObjectType('%s')", type);
    PLock lock(cs);
    _CommExtCacheTypeMap* typeMap = _lookup(type);
    if (!typeMap) {
        PLog("CommExtCache::changeMaxObjectType(%s) - Object not found", type);
        PASSERT(false);
    }
    typeMap->maxItems = maxItems;
}

bool CommExtCache::hasObjectType(const char* type)
{
    PLock lock(cs);
    return _lookup(type) != nullptr;
}

bool CommExtCache::_isStringType(const char* type)
{
    PLock lock(cs);
    return _type(type, "_isStringType").keyKind() == _CommExtCacheTypeMap::stringKeyKind;
}

uint32_t CommExtCache::getTypeSize(const char* type)
{
    PLock lock(cs);
    const _CommExtCacheTypeMap* typeMap = _lookup(type);
    return typeMap ? static_cast<uint32_t>(typeMap->size()) : 0;
}

CommExtCache::_CommExtCacheItem* CommExtCache::_addItem(const char* type, uint32_t key)
{
    PLock lock(cs);
    PASSERT(isKey(key));
    return _typeOfKind<_CommExtIntCacheTypeMap>(type, "_addItem").addItem(items, key);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_addItem(const char* type, const char* key)
{
    PLock lock(cs);
    PASSERT(isKey(key));
    return _typeOfKind<_CommExtStringCacheTypeMap>(type, "_addItem").addItem(items, key);
}

template <class Key>
CommExtCache::_CommExtCacheItem* CommExtCache::_find(const char* type, Key key, bool noTouch)
{
    PLock lock(cs);
    PASSERT(isKey(key));
    return _typeOfKind<typename TypeMapOf<Key>::type>(type, "_findItem").findItem(key, noTouch);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_findItem(const char* type, uint32_t key)
{
    return _find(type, key, false);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_findItem(const char* type, const char* key)
{
    return _find(type, key, false);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_peekItem(const char* type, uint32_t key)
{
    return _find(type, key, true);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_peekItem(const char* type, const char* key)
{
    return _find(type, key, true);
}

CommExtCache::_CommExtCacheItem* CommExtCache::_getItemById(uint32_t handle)
{
    PLock lock(cs);
    return items.find(handle);
}

void CommExtCache::_removeItem(const char* type, uint32_t key)
{
    PLock lock(cs);
    PASSERT(isKey(key));
    _typeOfKind<_CommExtIntCacheTypeMap>(type, "_removeItem").removeItem(items, key);
}

void CommExtCache::_removeItem(const char* type, const char* key)
{
    PLock lock(cs);
    PASSERT(isKey(key));
    _typeOfKind<_CommExtStringCacheTypeMap>(type, "_removeItem").removeItem(items, key);
}

void CommExtCache::_removeItemById(uint32_t handle)
{
    PLock lock(cs);
    if (_CommExtCacheItem* item = items.find(handle))
        item->typeMap->deleteItem(items, item);
}

template <class Key>
CommExtCache::iterator CommExtCache::begin(const char* type)
{
    using TypeMap = typename TypeMapOf<Key>::type;
    PLock lock(cs);
    _CommExtCacheTypeMap& typeMap = _type(type, "begin");
    PASSERT(typeMap.keyKind() == TypeMap::kind);
    return iterator(&typeMap, static_cast<TypeMap&>(typeMap).keys.begin());
}

template CommExtCache::iterator CommExtCache::begin<uint32_t>(const char* type);
template CommExtCache::iterator CommExtCache::begin<PString>(const char* type);

template <class Key>
void CommExtCache::_getAll(const char* type, std::vector<Key>& keys)
{
    using TypeMap = typename TypeMapOf<Key>::type;
    PLock lock(cs);
    _CommExtCacheTypeMap& typeMap = _type(type, "_getAllItems");
    PASSERT(typeMap.keyKind() == TypeMap::kind);
    const auto& entries = static_cast<TypeMap&>(typeMap).keys;
    keys.reserve(keys.size() + entries.size());
    for (const auto& entry : entries)
        keys.push_back(entry.first);
}

void CommExtCache::_getAllItems(const char* type, std::vector<uint32_t>& keys)
{
    _getAll(type, keys);
}

void CommExtCache::_getAllItems(const char* type, std::vector<PString>& keys)
{
    _getAll(type, keys);
}

void CommExtCache::_releaseCache(const char* type)
{
    PLock lock(cs);
    _CommExtCacheTypeMap& typeMap = _type(type, "_releaseCache");
    visitKeys(&typeMap, [&](auto& keys) {
        using Keys = std::remove_reference_t<decltype(keys)>;
        static_cast<_KeyedTypeMap<Keys>&>(typeMap)._release(items, type);
    });
}

void CommExtCache::printStat()
{
    PLock lock(cs);
    for (const auto& [name, typeMap] : types)
        PLog("Cache '%s', size %d", name.c_str(), static_cast<int>(typeMap->size()));
}

void CommExtCache::printStat(uint32_t handle)
{
    PLock lock(cs);
    const _CommExtCacheItem* item = _getItemById(handle);
    if (!item) {
        PLog("item printStat: item %08X not found", handle);
        return;
    }
    const _CommExtCacheTypeMap& typeMap = *item->typeMap;
    const PString key = typeMap.keyKind() == _CommExtCacheTypeMap::intKeyKind
                            ? keyText(item->intKey())
                            : formatString("'%s'", item->stringKey());
    PLog("###Item=%08X: '%s'/%s ready=%s, obj=%p, writePtr=%p, exclusiveAccess=%08X, extData=%p", item->itemId,
         typeMap.name.c_str(), key.c_str(), item->ready ? "yes" : "no", static_cast<void*>(item->obj.get()),
         reinterpret_cast<void*>(item->writePtr), item->exclusiveAccess, static_cast<void*>(item->extData.get()));
    commExtDumpLines("####Read access:", "####No read access requests", item->readAccess,
                     [](PString& line, const auto& access) {
                         line.append(formatString("%08X:%p,", access.first, access.second));
                     });
    commExtDumpIds("####Write waiting:", "####No write waiting requests", item->writeWaiting);
}
