#include "gui/ustring.h"

#include <cstring>
#include <string_view>

#include "gui/countries.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/wyxpoker.h"
#include "plib/stringroutines.h"

namespace
{
using Units = std::u16string_view;

// Exclamation mark to vertical bar: the symbols a name is examined without.
constexpr const char* nameSymbols = "!\"$%&'*+-/0123456789<=>?@\\^_`|";
constexpr Units nameSeparators = u" ,.:;";
constexpr Units titles[] = {u"mr", u"miss", u"ms", u"mrs", u"jr", u"dr", u"II", u"III", u"IV", u"V"};

Units unitsOf(const ustring& text)
{
    return Units(reinterpret_cast<const char16_t*>(text.c_str()), text.length());
}

bool isBlank(char16_t c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isUpperLetter(char16_t c)
{
    return c >= 'A' && c <= 'Z';
}

bool isNameSeparator(char16_t c)
{
    return nameSeparators.find(c) != Units::npos;
}

bool isTitle(Units word)
{
    for (Units title : titles) {
        if (title.size() != word.size())
            continue;
        size_t i = 0;
        while (i < word.size() && PUnicode::toUpper(word[i]) == PUnicode::toUpper(title[i]))
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

ustring decoded(const char* text)
{
    ustring out;
    out.assignText(text);
    return out;
}

size_t nonBlankCount(const char* text)
{
    const ustring units = decoded(text);
    size_t count = 0;
    for (char16_t c : unitsOf(units))
        count += !isBlank(c);
    return count;
}

void formatInto(PString& out, const CliMsgId& id)
{
    out.clear();
    i18nFormat(out, i18nCurrentLocale, id);
}

// Lower-cased, the line begins with the word and its second word occurs after it.
bool isDeliveryLine(Units lower, Units first, Units second)
{
    return lower.starts_with(first) && lower.find(second, first.size()) != Units::npos;
}

bool isPostalAddressLine(const ustring& line)
{
    ustring lower(line);
    lower.toLower();
    const Units text = unitsOf(lower);
    return isDeliveryLine(text, u"general ", u"delivery") || isDeliveryLine(text, u"poste ", u"restante");
}

// US and CA: a digit, a letter and a space, hyphen or full stop neither first nor last.
bool hasStreetShape(const ustring& line)
{
    const Units text = unitsOf(line);
    bool digit = false, letter = false, separator = false;
    for (size_t i = 0; i < text.size(); ++i) {
        digit |= isDigit(text[i]);
        letter |= isAsciiLetter(text[i]);
        const bool inner = i > 0 && i + 1 < text.size();
        separator |= inner && (text[i] == ' ' || text[i] == '-' || text[i] == '.');
    }
    return digit && letter && separator;
}

// The postal-code patterns: '#' a digit, '@' a letter A-Z, a space where the normalised code gets
// one, every other character itself. Rows sorted by country code.
struct PostalCodeRow
{
    const char* country;
    std::initializer_list<const char*> patterns;
};
const PostalCodeRow postalCodeRows[] = {
    {"AU", {"####"}},
    {"BE", {"####"}},
    {"BG", {"####"}},
    {"CA", {"@#@ #@#"}},
    {"DE", {"#####"}},
    {"DK", {"####"}},
    {"ES", {"#####"}},
    {"FR", {"#####", "2A###", "2B###"}},
    {"GB", {"@# #@@", "@## #@@", "@@# #@@", "@@## #@@", "@#@ #@@", "@@#@ #@@"}},
    {"IT", {"#####"}},
    {"PT",
     {"1######", "2######", "3######", "4######", "5######", "6######", "7######", "8######", "9######", "1###-###",
      "2###-###", "3###-###", "4###-###", "5###-###", "6###-###", "7###-###", "8###-###", "9###-###"}},
    {"RO", {"######"}},
    {"RU", {"######"}},
    {"US", {"#####", "#####-####"}},
};

const PostalCodeRow* postalCodeRowOf(const char* country)
{
    for (const PostalCodeRow& row : postalCodeRows)
        if (country && strcmp(row.country, country) == 0)
            return &row;
    return nullptr;
}

bool patternCharMatches(char pattern, char16_t c)
{
    if (pattern == '#')
        return isDigit(c);
    if (pattern == '@')
        return isUpperLetter(c);
    return c == static_cast<unsigned char>(pattern);
}

// The characters a normalised code keeps: digits for '#', letters for '@', the others but space.
bool isAllowedInCode(const PostalCodeRow& row, char16_t c)
{
    for (const char* pattern : row.patterns)
        for (const char* p = pattern; *p; ++p)
            if (*p != ' ' && patternCharMatches(*p, c))
                return true;
    return false;
}

// The pattern's place of its first space (npos for none) when the code matches it without spaces.
bool matchesPattern(const char* pattern, Units code, size_t& spaceAt)
{
    const std::string_view text(pattern);
    spaceAt = text.find(' ');
    size_t i = 0;
    for (char p : text) {
        if (p == ' ')
            continue;
        if (i >= code.size() || !patternCharMatches(p, code[i]))
            return false;
        ++i;
    }
    return i == code.size();
}

// The client text of the units.
void assignUnits(PString& out, const ustring& units)
{
    out.clear();
    i18nAppendUniString(out, units.c_str());
}

bool matchPostalCode(ustring& code, const PostalCodeRow& row, bool normalise)
{
    if (normalise) {
        ustring kept;
        for (char16_t c : unitsOf(code))
            if (isAllowedInCode(row, c))
                kept.append(reinterpret_cast<const uint16_t*>(&c), 1);
        code.swap(kept);
    }
    for (const char* pattern : row.patterns) {
        size_t spaceAt;
        if (!matchesPattern(pattern, unitsOf(code), spaceAt))
            continue;
        if (spaceAt != std::string_view::npos && spaceAt > 0)
            code.insertAscii(spaceAt, " ");
        return true;
    }
    return false;
}
}

bool isNonEmptyText(const char* text)
{
    PStringEncoding::StringParser parser;
    i18nClientEncoding._createParser(parser);
    parser->init(text, nullptr);
    return parser->nextChar() > 0;
}

bool validateNameCharacters(const char* text, size_t n)
{
    ustring name = decoded(text);
    name.trimLeft();
    name.trimRight();
    name.removeAnyOfAscii(nameSymbols);
    if (name.length() == 0)
        return false;
    name.appendAscii(" ");
    const Units units = unitsOf(name);
    size_t counted = 0;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = start;
        while (!isNameSeparator(units[end]))
            ++end;
        const Units word = units.substr(start, end - start);
        if (word.size() >= n && !isTitle(word) && ++counted >= n)
            return true;
        start = end + 1;
    }
    return false;
}

bool validateSingleName(const char* text)
{
    return validateNameCharacters(text, 1);
}

bool validateFirstAndLastName(const char* first, const char* last)
{
    return validateNameCharacters(first, 1) && validateNameCharacters(last, 1);
}

bool validatePersonNames(CliMsgId& error, PString& first, PString& last, bool relaxed)
{
    i18nTrim(first);
    i18nTrim(last);
    if (relaxed) {
        if (isNonEmptyText(first.c_str()) && isNonEmptyText(last.c_str()))
            return true;
        error = CliMsgId("TXTCLI_Total_length_of_XFirst_nameX_a_ELL");
        return false;
    }
    if (validateFirstAndLastName(first.c_str(), last.c_str()))
        return true;
    error = CliMsgId("TXTCLI_First_and_last_names_must_not__ELL");
    return false;
}

bool checkPersonNames(PString& out, PString& first, PString& last)
{
    CliMsgId error;
    if (validatePersonNames(error, first, last, false))
        return true;
    formatInto(out, error);
    return false;
}

bool validateFullName(PString& text, bool relaxed)
{
    if (relaxed)
        return validateMinLength(text, 2);
    i18nTrim(text);
    return validateNameCharacters(text.c_str(), 2);
}

bool validateMinLength(PString& text, size_t n)
{
    i18nTrim(text);
    return nonBlankCount(text.c_str()) >= n;
}

bool validateCityOfBirth(PString& out, PString& city, bool askToProvide)
{
    if (validateMinLength(city, 2))
        return true;
    formatInto(out, CliMsgId(askToProvide ? "TXTCLI_Please_provide_city_of_birthX"
                                          : "TXTCLI_City_must_be_at_least_2_charac_ELL"));
    return false;
}

bool validateAddressLine(CliMsgId& error, PString& line, const char* country)
{
    i18nTrim(line);
    const ustring text = decoded(line.c_str());
    const bool northAmerican = country && (PString::compareIgnoreCase(country, "US") == 0 ||
                                           PString::compareIgnoreCase(country, "CA") == 0);
    if (northAmerican && !hasStreetShape(text)) {
        if (isPostalAddressLine(text))
            return true;
        error = CliMsgId("TXTCLI_The_street_address_entered_app_ELL");
        return false;
    }
    if (nonBlankCount(line.c_str()) >= 4)
        return true;
    error = CliMsgId("TXTCLI_Street_address_must_be_at_leas_ELL");
    return false;
}

bool checkAddressLine(PString& out, PString& line, const char* country)
{
    CliMsgId error;
    if (validateAddressLine(error, line, country))
        return true;
    formatInto(out, error);
    return false;
}

bool validatePostalCode(PString& code, const char* country, bool always, bool normalise)
{
    i18nTrim(code);
    if (!always) {
        AppModule::instance();
        if (!isAddressCheckCountry(country))
            return true;
    }
    ustring units = decoded(code.c_str());
    if (units.length() < 2)
        return false;
    const PostalCodeRow* row = postalCodeRowOf(country);
    if (!row)
        return true;
    units.toUpper();
    const bool matched = matchPostalCode(units, *row, normalise);
    assignUnits(code, units);
    return matched;
}

void splitFullName(const char* text, PString& first, PString& last)
{
    const ustring units = decoded(text);
    const Units whole = unitsOf(units);
    const size_t space = whole.rfind(u' ');
    first.clear();
    last.clear();
    if (space == Units::npos || space == 0) {
        assignUnits(first, units);
    } else {
        i18nAppendUniChars(first, units.c_str(), static_cast<uint32_t>(space));
        i18nAppendUniString(last, units.c_str() + space + 1);
    }
    i18nTrim(first);
    i18nTrim(last);
}
