#ifndef gui_phonecheck_h_included
#define gui_phonecheck_h_included

class PhoneNumber;

// The checks of phone numbers typed into forms; the digits are those of PhoneNumber::formatDigits.
// 5 to 15 digits once every other character is removed.
bool isPhoneDigitCountValid(const char* text);
// With a number part: a country code of at most 4 characters, a number of at least 4, together at
// most 15; in every case 5 to 15 digits.
bool isValidPhoneNumber(const PhoneNumber& phone);
// No number part, or isValidPhoneNumber.
bool isValidOptionalPhoneNumber(const PhoneNumber& phone);
// With a number part: a number of at least 5 characters and a country code of at most 3; in every
// case a digits text of 5 to 15 characters.
bool isValidPhoneNumberStrict(const PhoneNumber& phone);
// A number part of at least 4 characters.
bool hasPhoneNumberPart(const PhoneNumber& phone);

#endif
