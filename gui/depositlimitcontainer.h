#ifndef gui_depositlimitcontainer_h_included
#define gui_depositlimitcontainer_h_included

#include <cstdint>

#include "plib/commsrvtime.h"

class CommMsgBody;
class CommMsgParser;
class PString;

// The user's deposit limit as the cashier server reports it and the deposit-limit dialog edits it.
// Amounts are in cents; -1 means none.
class DepositLimitContainer
{
public:
    // The item type of the newer form that carries the limit.
    static constexpr uint32_t depositLimitItem = 7;

    DepositLimitContainer() { reset(); }

    // Header values 0, times zero, all four amounts -1.
    void reset();
    // Resets, then reads the older flat form or the newer form of typed items. The body reader's
    // PError for a body that ends early; an item of an unknown type is logged and skipped.
    void parse(CommMsgParser& parser, bool newerForm);
    // The limit-change request (always the older form): the limit as 32-bit value, the account
    // flag words W1 and W2, BOOL false.
    void compose(CommMsgBody& body) const;
    bool hasNoLimit() const { return limit < 0; }
    // The limit when it fits in a signed 32-bit integer (-1 travels as 0xFFFFFFFF), else 0x7FFFFFFF.
    uint32_t limitAs32() const;

    uint32_t headerA;  // first value of the newer form's header; 0 in the older form
    int32_t headerB;   // carried for the caller
    CommSrvTime headerTime;
    int64_t limit;     // -1: no limit
    int64_t amount2;
    int64_t amount3;
    int64_t threshold; // newer form only
    CommSrvTime itemTime;

private:
    void parseNewerForm(CommMsgParser& parser);
};

// The amount as the deposit-limit dialog shows it: the text of TXTCLI_None when negative, else in
// US dollars with the short form for large amounts. Appended to out, which is returned.
PString& formatLimitAmount(int64_t amount, PString& out);

#endif
