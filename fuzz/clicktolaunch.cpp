// Click-to-launch texts from outside: launch links through AppModule::processStartUrl (no lobby),
// "c2l" browser messages through the dispatcher over the application's table, and the dispatcher's
// handler paths over a small table whose handlers check the argument lies inside the text.
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/clicktolaunch.h"
#include "gui/wyxpoker.h"

namespace
{
struct ArgumentCheck
{
    const char* text = nullptr;
    size_t length = 0;

    int32_t plain(const char* received)
    {
        if (received != text)
            abort();
        return 1;
    }
    int32_t argument(const char* begin, const char* end)
    {
        if (begin < text || end > text + length || begin >= end)
            abort();
        return -1;
    }
};

const ClickToLaunchCommandT<ArgumentCheck> checkTable[] = {
    {"casino", &ArgumentCheck::plain, &ArgumentCheck::argument, true, true, false},
    {"connect", &ArgumentCheck::plain, &ArgumentCheck::argument, false, true, true},
    {"exit-client", &ArgumentCheck::plain, nullptr, false, false, false},
    {"money", nullptr, &ArgumentCheck::argument, false, true, false},
};

AppModule& module()
{
    static AppModule instance;
    return instance;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string text(in.rest());
    // The module has no lobby: a command handler that needs it asserts there, by design.
    const char* ownFile = mode % 3 == 1 ? "WyxPoker.cpp" : nullptr;
    fuzzRun([&] {
        switch (mode % 3) {
        case 0:
            module().getPendingStartUrls().clear();
            module().processStartUrl(text.c_str());
            break;
        case 1:
            module().processClickToLaunch(text.c_str(), mode & 0x80 ? 1 : 0);
            break;
        default: {
            ArgumentCheck check{text.c_str(), text.size()};
            dispatchClickToLaunch(check, std::span<const ClickToLaunchCommandT<ArgumentCheck>>(checkTable),
                                  text.c_str(), mode & 0x80 ? 1 : 0);
            break;
        }
        }
    }, ownFile);
    return 0;
}
