#include "gui/userinfoupdate.h"

#include <cstring>

#include "gui/wyxpoker.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

void appendUserInfoItem(CommMsgBody& items, uint32_t itemBit, CommMsgBody& item, int32_t& count)
{
    items.composeINT32(static_cast<int32_t>(itemBit)).composeMsgBody(item);
    commGuardWipe(item);
    ++count;
}

void composeUserInfoUpdate(CommMsgBody& out, const char* userId, int32_t itemCount, const CommMsgBody& items,
                           uint32_t w1, uint64_t w2)
{
    out.composeString(userId).composeINT32(itemCount);
    if (items._size())
        memcpy(out._append(items._size()), items._readPtr(), items._size());
    out.composeINT32(static_cast<int32_t>(w1)).composeINT64(static_cast<int64_t>(w2));
}

void composeUserInfoUpdate(CommMsgBody& out, int32_t itemCount, const CommMsgBody& items)
{
    const AppModule& module = AppModule::instance();
    composeUserInfoUpdate(out, module.getUserName().c_str(), itemCount, items, module.getLogInFlags(),
                          module.getUserFlags());
}
