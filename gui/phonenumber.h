#ifndef gui_phonenumber_h_included
#define gui_phonenumber_h_included

#include <cstdint>

#include "plib/pstring.h"

class CommMsgParser;

// A phone number of an account: structured (form 1: country code, number, extension in text) or
// free text (form 0; a received form 2 or 3 is kept as free text with that form value).
class PhoneNumber
{
public:
    int32_t form = 0;
    PString countryCode;
    PString number;
    PString text;

    // Form 0, no country code or number, the text.
    void setFreeText(const char* freeText);
    void set(int32_t newForm, const char* newCountryCode, const char* newNumber, const char* newText);
    // out := country code and number (structured, or free text with a number), then a space and the
    // text when there is one; out's text.
    const char* format(PString& out) const;
    // The two formatted numbers compare equal.
    bool operator==(const PhoneNumber& other) const;
    // Country code and number (structured, or free text with a number); otherwise at most the
    // first 14 digits of the text.
    PString formatDigits() const;
    // The same without the country code in the structured case.
    PString formatNumberDigits() const;
    // Appends "(" country code ") " when there is a country code, then the number; out's text.
    const char* formatAreaNumber(PString& out) const;
    // Reads BYTE form, STRING country code, STRING number, STRING text, [STRING text]; nothing at
    // the end of the body. PParserError on a short body.
    void parse(CommMsgParser& parser);
};

#endif
