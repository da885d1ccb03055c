#include "gui/blocklist.h"

#include <algorithm>
#include <cstring>

#include "gui/broadcaster.h"
#include "gui/wyxpoker.h"

namespace
{
const char* const blockSection = "Block";
}

BlockList::BlockList(const char* listName) : name(listName) {}

bool BlockList::contains(const char* userName) const
{
    if (!userName || !*userName)
        return false;
    const AppModule* module = AppModule::instanceOrNull();
    if (module && strcmp(module->getUserName().c_str(), userName) == 0)
        return false;
    return std::any_of(entries.begin(), entries.end(),
                       [userName](const PString& entry) { return strcmp(entry.c_str(), userName) == 0; });
}

void BlockList::add(const char* userName)
{
    if (!userName || !*userName || contains(userName))
        return;
    entries.emplace_back(userName);
}

void BlockList::remove(const char* userName)
{
    if (!userName)
        return;
    std::erase_if(entries, [userName](const PString& entry) { return strcmp(entry.c_str(), userName) == 0; });
}

PString BlockList::keyOf(size_t index) const
{
    PString key(name);
    key.appendUint(static_cast<uint32_t>(index));
    return key;
}

void BlockList::load()
{
    AppModule& module = AppModule::instance();
    const EncIniFile::Section* section = module.findUserIniSection(blockSection);
    if (!section)
        return;
    for (size_t i = 0;; ++i) {
        const PString value = module.getUserIniString(blockSection, keyOf(i).c_str(), "");
        if (value.length() == 0)
            return;
        add(value.c_str());
    }
}

void BlockList::save() const
{
    AppModule& module = AppModule::instance();
    for (size_t i = 0; i < entries.size(); ++i)
        module.setUserIniString(blockSection, keyOf(i).c_str(), entries[i].c_str());
}

std::set<uint32_t>& blockedImageSet()
{
    static std::set<uint32_t> blocked;
    return blocked;
}

void toggleBlockedImage(uint32_t imageId)
{
    if (imageId == 0)
        return;
    std::set<uint32_t>& blocked = blockedImageSet();
    if (blocked.erase(imageId)) {
        Broadcaster::instance().notifyAppEvent76(imageId, false);
        return;
    }
    blocked.insert(imageId);
    Broadcaster::instance().notifyAppEvent76(imageId, true);
}

bool isBlockedImage(uint32_t imageId)
{
    return blockedImageSet().count(imageId) != 0;
}
