// The localised message file's text: the line reader and the loader with each filter, for any
// current locale, against the program's client keys; then formatting from what was loaded.
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pblock.h"
#include "plib/pstream.h"
#include "plib/pstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint32_t current = in.byte() % 40;
    const uint8_t filterChoice = in.byte() % 3;
    const std::string_view text = in.bytes(in.left());
    const I18nLoadFilter filters[] = {nullptr, i18nChainFilter, i18nMessageFilter};

    PBlock block(text.size());
    if (!text.empty())
        std::copy(text.begin(), text.end(), block.ptr());
    PMemInputStream stream(block);
    PMsgDataTable table{nullptr, 0, false};
    PString error;
    fuzzRun([&] {
        const int32_t lines = i18nLoadDynamicTable(i18nLocaleTable(), table, i18nBuiltInKeys(i18nClientTable), stream,
                                                   error, filters[filterChoice], current);
        if (lines < 0 || !table.slots)
            return;
        const PMsgDataTable saved = i18nClientTable;
        i18nClientTable = table;
        PString out;
        i18nFormat(out, current, CliMsgId("TXTCLI_OK"), "a", "\x10\xC5\x82");
        i18nFormat(out, current, CliMsgId("TXTCLI_Cancel"));
        i18nClientTable = saved;
    });
    i18nUnloadTable(table, table.count);
    return 0;
}
