#ifndef gui_regulatorreplies_h_included
#define gui_regulatorreplies_h_included

#include <cstdint>
#include <vector>

#include "gui/passwordresetparam.h"
#include "plib/pstring.h"

class CommMsgParser;

// The success fields of the unauthenticated regulator's replies, read after the reply's code. A
// reply that ends early, a BOOL byte other than 0 or 1 or a string running past the body is the
// parser's PParserError; a count from the server grows a list only as its entries are read.

// 7141: whether a postal check is asked for, the security questions, and whether an SMS may be
// sent instead (absent: false).
struct PasswordResetQuestionsReply
{
    bool addressRequired = false;
    std::vector<ChallengeAnswer> questions;
    bool smsOffered = false;
    void parse(CommMsgParser& parser);
};

// 7233: where the instructions went.
struct EnhancedResetReply
{
    uint32_t resultKind = 0;
    PString emailShown;
    void parse(CommMsgParser& parser);
};

// 7183: the revalidation methods offered (bits 1, 2, 4) and the masked phone number.
struct RevalidationMethodsReply
{
    uint32_t methods = 0;
    PString phoneMask;
    void parse(CommMsgParser& parser);
};

// A payment card used before, as the server shows it, with the date part of its time stamp.
struct PreviousCard
{
    PString mask;
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
};

// 7191: the cards used before.
struct LastUsedCardsReply
{
    std::vector<PreviousCard> cards;
    void parse(CommMsgParser& parser);
};

// 235: the phone the PIN went to and whether it went by SMS.
struct RecoverPinReply
{
    PString phone;
    bool sentBySms = false;
    void parse(CommMsgParser& parser);
    // The last three bytes of the phone (all of a shorter one).
    const char* phoneTail() const;
};

#endif
