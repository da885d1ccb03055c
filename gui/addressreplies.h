#ifndef gui_addressreplies_h_included
#define gui_addressreplies_h_included

#include <cstdint>
#include <vector>

#include "plib/pstring.h"

class CommMsgParser;

// One address that the regulator's address search found, in the order of the account's address
// fields.
struct FoundAddress
{
    PString street;
    PString city;
    PString province; // a state code of the country's list, or a text
    PString country;  // country code
    PString zip;
};

// The success fields of the address replies, read after the reply's code. A reply that ends early
// or over-runs a nested body is the parser's PParserError; a count grows a list only as its entries
// are read.

// 7181: the matches, each a nested body of five texts.
struct AddressMatchesReply
{
    std::vector<FoundAddress> matches;
    void parse(CommMsgParser& parser);
};

// 7211: the configuration entries, each a type and a nested body; a type-1 body (the address
// finder: BOOL enabled, UINT32 trigger mask) overrides an earlier one, other types are skipped.
struct AddressConfigReply
{
    bool finderEnabled = false;
    uint32_t finderTriggers = 0;
    void parse(CommMsgParser& parser);
    // The finder is offered for the trigger point: enabled and a trigger bit in common.
    bool finderOn(uint32_t trigger) const { return finderEnabled && (finderTriggers & trigger) != 0; }
};

#endif
