// Close bodies of an authenticated connection as its close report reads them: code 2's sub-code
// with its fields, and the migration flag of code 3852, for a client of any regulated site.
#include <vector>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/authserverconn_closetable.h"
#include "gui/i18n/i18n_str.h"
#include "gui/sitetable.h"

namespace
{
// Every client text shows its key, so that the report's texts are formatted as in the client.
void installKeyTexts()
{
    static std::vector<PMsgTextSlot> slots;
    if (!slots.empty())
        return;
    const uint32_t count = i18nClientTable.count;
    slots.assign(static_cast<size_t>(i18nLocaleTable().count) * count, PMsgTextSlot{nullptr, 0});
    for (const PMsgKey& key : i18nBuiltInKeys(i18nClientTable))
        if (key.id.index != 0)
            slots[key.id.index].text = key.name;
    i18nClientTable = {slots.data(), count, false};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    installKeyTexts();
    FuzzInput in(data, size);
    const int32_t code = (in.byte() & 1) != 0 ? 3852 : 2;
    const uint32_t ownSite = siteTable[in.byte() % siteTableRowCount].siteFlag;
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] { readCloseReport(code, &body, ownSite); });
    return 0;
}
