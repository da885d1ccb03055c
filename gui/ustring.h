#ifndef gui_ustring_h_included
#define gui_ustring_h_included

#include <cstddef>

#include "gui/i18n/ustring.h"
#include "plib/climsgid.h"
#include "plib/pstring.h"

// The checks of personal-data fields that the account, registration, address and payment forms run
// before a request goes. Texts are client texts; lengths count characters. A check named validate
// reports the failing message id, a check named check the message formatted for the current locale.
// The forms given a PString& keep it trimmed (blanks: tab, line feed, carriage return, space).

// The first character of the client text decodes to a positive code.
bool isNonEmptyText(const char* text);

// At least n words of at least n characters that are not titles, once the name symbols are gone.
bool validateNameCharacters(const char* text, size_t n);
bool validateSingleName(const char* text);
bool validateFirstAndLastName(const char* first, const char* last);
// Relaxed: both non-empty; otherwise both pass validateNameCharacters (.., 1).
bool validatePersonNames(CliMsgId& error, PString& first, PString& last, bool relaxed);
bool checkPersonNames(PString& out, PString& first, PString& last);
// Not relaxed: two words of two characters; relaxed: two non-blank characters.
bool validateFullName(PString& text, bool relaxed);
// At least n non-blank characters.
bool validateMinLength(PString& text, size_t n);
bool validateCityOfBirth(PString& out, PString& city, bool askToProvide);
bool validateAddressLine(CliMsgId& error, PString& line, const char* country);
bool checkAddressLine(PString& out, PString& line, const char* country);
// The code fits a pattern of the country (upper-cased, and with normalise rid of stray characters
// and given its space; written back for a country with patterns). A country without postal codes
// passes unless always is set; one without patterns once the code has 2 characters.
bool validatePostalCode(PString& code, const char* country, bool always, bool normalise);
// first := the text before its last space, last := the text after it (both trimmed); without such
// a space the whole text is the first name.
void splitFullName(const char* text, PString& first, PString& last);

#endif
