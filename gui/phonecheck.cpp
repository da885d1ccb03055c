#include "gui/phonecheck.h"

#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/phonenumber.h"

namespace
{
constexpr int minDigits = 5;
constexpr int maxDigits = 15;

int characters(const PString& text)
{
    return text.isEmpty() ? 0 : i18nClientEncoding.charLength(text.c_str());
}

bool inDigitRange(int count)
{
    return count >= minDigits && count <= maxDigits;
}
}

bool isPhoneDigitCountValid(const char* text)
{
    int digits = 0;
    for (const char* p = text ? text : ""; *p; ++p)
        digits += *p >= '0' && *p <= '9';
    return inDigitRange(digits);
}

bool isValidPhoneNumber(const PhoneNumber& phone)
{
    if (!phone.number.isEmpty()) {
        const int code = characters(phone.countryCode);
        const int number = characters(phone.number);
        if (code > 4 || number < 4 || code + number > maxDigits)
            return false;
    }
    PString digits = phone.formatDigits();
    return isPhoneDigitCountValid(i18nTrim(digits));
}

bool isValidOptionalPhoneNumber(const PhoneNumber& phone)
{
    return phone.number.isEmpty() || isValidPhoneNumber(phone);
}

bool isValidPhoneNumberStrict(const PhoneNumber& phone)
{
    if (!phone.number.isEmpty() && (characters(phone.number) < 5 || characters(phone.countryCode) > 3))
        return false;
    return inDigitRange(characters(phone.formatDigits()));
}

bool hasPhoneNumberPart(const PhoneNumber& phone)
{
    return characters(phone.number) >= 4;
}
