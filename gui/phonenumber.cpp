#include "gui/phonenumber.h"

#include <cstring>

#include "gui/i18n/i18n_enc.h"
#include "gui/ustring.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr size_t maxTextDigits = 14;
}

void PhoneNumber::setFreeText(const char* freeText)
{
    form = 0;
    countryCode.clear();
    number.clear();
    text.assign(freeText);
}

void PhoneNumber::set(int32_t newForm, const char* newCountryCode, const char* newNumber, const char* newText)
{
    form = newForm;
    countryCode.assign(newCountryCode);
    number.assign(newNumber);
    text.assign(newText);
}

const char* PhoneNumber::format(PString& out) const
{
    out.clear();
    if (form == 1 || (form == 0 && isNonEmptyText(number.c_str()))) {
        i18nAppendAscii(out, countryCode.c_str());
        i18nAppendAscii(out, number.c_str());
    }
    if (!text.isEmpty()) {
        if (!out.isEmpty())
            i18nAppendChar(out, ' ');
        i18nAppendString(out, text.c_str());
    }
    return out.c_str();
}

bool PhoneNumber::operator==(const PhoneNumber& other) const
{
    PString mine, theirs;
    return strcmp(format(mine), other.format(theirs)) == 0;
}

PString PhoneNumber::formatDigits() const
{
    if (form == 1 || (form == 0 && !number.isEmpty())) {
        PString out(countryCode);
        return out.append(number);
    }
    PString digits;
    for (const char* p = text.c_str(); *p && digits.length() < maxTextDigits; ++p)
        if (*p >= '0' && *p <= '9')
            digits.appendChar(*p);
    return digits;
}

PString PhoneNumber::formatNumberDigits() const
{
    return form == 1 ? number : formatDigits();
}

const char* PhoneNumber::formatAreaNumber(PString& out) const
{
    if (!countryCode.isEmpty())
        out.append("(").append(countryCode).append(") ");
    return out.append(number).c_str();
}

void PhoneNumber::parse(CommMsgParser& parser)
{
    if (parser.parseEnded())
        return;
    uint8_t receivedForm;
    const char *first, *second, *third, *fourth = nullptr;
    parser.parseBYTE(receivedForm).parseString(first).parseString(second).parseString(third);
    if (!parser.parseEnded())
        parser.parseString(fourth);
    if (receivedForm == 1) {
        set(1, first, second, third);
    } else if (receivedForm <= 3) {
        setFreeText(fourth ? fourth : third);
        form = receivedForm;
    }
}
