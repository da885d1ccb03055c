#ifndef gui_phonecountrytable_h_included
#define gui_phonecountrytable_h_included

#include <vector>

#include "plib/pstring.h"

class CommMsgParser;

// Where the mobile-phone features are offered, as the lobby's log-in reply tells it: country codes
// in byte order, each limited to the user names that begin with one of its prefixes (ASCII case
// ignored); a country without prefixes is open to every user.
class PhoneCountryTable
{
public:
    struct Entry
    {
        PString country;
        std::vector<PString> prefixes;
    };

    // Reads the nested table body at the parser and replaces the table, sorted by country code.
    // A reply that ends before the field keeps the table; a body that does not parse raises
    // PParserError and keeps it too.
    void read(CommMsgParser& parser);
    // False for a country not in the table.
    bool isNameAllowed(const char* name, const char* country) const;
    const std::vector<Entry>& getEntries() const { return entries; }

private:
    std::vector<Entry> entries;
};

#endif
