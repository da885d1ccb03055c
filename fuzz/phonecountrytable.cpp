// The phone-feature country table of the lobby's log-in reply: the reply's rest from the table on,
// read over a table that already holds an entry, then the name test for a user name and a country
// taken from the input. A table that does not parse leaves the old one; one that does is sorted.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/phonecountrytable.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string name(in.record());
    const std::string country(in.record());
    const CommMsgBody reply = fuzzBodyOf(in.rest());

    PhoneCountryTable table;
    CommMsgBody previous;
    CommMsgBody entry;
    entry.composeUINT32(1).composeString("ZZ").composeUINT32(0);
    previous.composeMsgBody(entry);
    CommMsgParser previousParser(previous);
    table.read(previousParser);

    const bool read = fuzzRun([&] {
        CommMsgParser parser(reply);
        table.read(parser);
    });
    const auto& entries = table.getEntries();
    if (!read && (entries.size() != 1 || strcmp(entries[0].country.c_str(), "ZZ") != 0))
        abort();
    for (size_t i = 1; i < entries.size(); ++i)
        if (strcmp(entries[i - 1].country.c_str(), entries[i].country.c_str()) > 0)
            abort();
    table.isNameAllowed(name.c_str(), country.c_str());
    for (const PhoneCountryTable::Entry& e : entries)
        table.isNameAllowed(name.c_str(), e.country.c_str());
    return 0;
}
