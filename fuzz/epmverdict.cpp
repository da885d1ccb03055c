// The video page's verdict of the command "epm": a verdict that parses names a viewing and a result
// that are not 0, and the same numbers written again parse to themselves.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/earnplaymoney.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzRun([&] {
        uint64_t viewingId = 0;
        uint32_t result = 0;
        if (!parseEarnPlayMoneyVerdict(text.data(), text.data() + text.size(), viewingId, result))
            return;
        if (viewingId == 0 || result == 0)
            abort();
        const std::string again = std::to_string(viewingId) + "/" + std::to_string(result);
        uint64_t id2 = 0;
        uint32_t result2 = 0;
        if (!parseEarnPlayMoneyVerdict(again.data(), again.data() + again.size(), id2, result2) || id2 != viewingId ||
            result2 != result)
            abort();
    });
    return 0;
}
