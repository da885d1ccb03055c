#include "gui/regulatorreplies.h"

#include "rovazuz2a/commmsgbody.h"

void PasswordResetQuestionsReply::parse(CommMsgParser& parser)
{
    parser.parseBOOL(addressRequired);
    parseChallengeQuestions(parser, questions);
    smsOffered = false;
    if (!parser.parseEnded())
        parser.parseBOOL(smsOffered);
}

void EnhancedResetReply::parse(CommMsgParser& parser)
{
    parser.parseUINT32(resultKind).parseStringP(emailShown);
}

void RevalidationMethodsReply::parse(CommMsgParser& parser)
{
    parser.parseUINT32(methods).parseStringP(phoneMask);
}

void LastUsedCardsReply::parse(CommMsgParser& parser)
{
    uint32_t count = 0;
    parser.parseUINT32(count);
    cards.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const char* unused = nullptr;
        const char* text = nullptr;
        PreviousCard card;
        uint8_t hour = 0, minute = 0, second = 0, rest = 0;
        parser.parseString(unused).parseString(text);
        parser.parseUINT16(card.year).parseBYTE(card.month).parseBYTE(card.day);
        parser.parseBYTE(hour).parseBYTE(minute).parseBYTE(second).parseBYTE(rest);
        card.mask.assign(text);
        cards.push_back(std::move(card));
    }
}

void RecoverPinReply::parse(CommMsgParser& parser)
{
    parser.parseStringP(phone).parseBOOL(sentBySms);
}

const char* RecoverPinReply::phoneTail() const
{
    const size_t length = phone.length();
    return phone.c_str() + (length > 3 ? length - 3 : 0);
}
