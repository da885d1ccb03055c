#include "gui/wyxpoker.h"

#include <cstdint>

#include "gui/blocklist.h"

namespace
{
const char* const blockSection = "Block";

PString imageKey(size_t index)
{
    PString key("Img");
    key.appendUint(static_cast<uint32_t>(index));
    return key;
}
}

void AppModule::loadBlockedImages()
{
    chatBlockList.load();
    chatBubbleBlockList.load();
    std::set<uint32_t>& blocked = blockedImageSet();
    for (size_t i = 0;; ++i) {
        const int64_t id = getUserIniInt64(blockSection, imageKey(i).c_str(), 0);
        if (id <= 0 || id > UINT32_MAX)
            return;
        blocked.insert(static_cast<uint32_t>(id));
    }
}

void AppModule::storeBlockedImages()
{
    setUserIniString(blockSection, nullptr, nullptr);
    chatBlockList.save();
    chatBubbleBlockList.save();
    size_t index = 0;
    for (uint32_t id : blockedImageSet()) {
        // Written unsigned: ids above 2^31 must read back as themselves.
        PString value;
        value.appendUint(id);
        setUserIniString(blockSection, imageKey(index++).c_str(), value.c_str());
    }
}
