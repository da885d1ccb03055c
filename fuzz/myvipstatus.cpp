// The VIP status option body (client persistent option 35) as the server returns it:
// MyVipStatus::parse over any bytes. A damaged body leaves every field as it was; a read body
// holds a defined target level and reads back from its composed copy to the same bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/myvipstatus.h"
#include "gui/wyxpoker.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// The module without a lobby: the lobby's status redraw after the read asserts, and only that.
void readInto(MyVipStatus& status, const CommMsgBody& body)
{
    static AppModule* module = new AppModule;
    (void)module;
    try {
        status.parse(body);
    } catch (const PAssert& e) {
        if (!fuzzRaisedIn(e, "WyxPoker.cpp"))
            throw;
    }
}

std::string composed(const MyVipStatus& status)
{
    CommMsgBody body;
    status.compose(body);
    return std::string(reinterpret_cast<const char*>(body._readPtr()), body._size());
}

bool definedLevel(int8_t level)
{
    return (level >= 0 && level <= 5) || level == 8;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string bytes(in.rest());
    CommMsgBody body;
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());

    MyVipStatus status;
    const std::string defaults = composed(status);
    const bool read = fuzzRun([&] { readInto(status, body); });
    if (!read) {
        if (composed(status) != defaults)
            abort();
        return 0;
    }
    if (!definedLevel(status.targetLevel))
        abort();
    const std::string first = composed(status);
    CommMsgBody copy;
    memcpy(copy._append(first.size()), first.data(), first.size());
    MyVipStatus again;
    if (!fuzzRun([&] { readInto(again, copy); }) || composed(again) != first)
        abort();
    return 0;
}
