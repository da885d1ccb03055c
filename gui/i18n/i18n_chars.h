#ifndef gui_i18n_i18n_chars_h_included
#define gui_i18n_i18n_chars_h_included

#include <type_traits>

#include "plib/pstringencoding.h"

// How a text walk treats a bad sequence.
enum class I18nBadChar
{
    skip, // the bad sequence is left out and the walk goes on
    stop, // the walk ends there
    pass, // the walk hands it on as the value -2
};

// Reads the characters of begin..end (null end: up to the 0) through the encoding's parser and
// hands each to onChar; a null begin is an empty text. A cut sequence always ends the walk, and so
// does an onChar that returns false. Returns true when the whole text was read up to its end.
template <class OnChar>
bool i18nForEachChar(const PStringEncoding& encoding, const char* begin, const char* end, I18nBadChar bad,
                     OnChar&& onChar)
{
    if (!begin)
        return true;
    PStringEncoding::StringParser parser;
    encoding._createParser(parser);
    parser->init(begin, end);
    for (;;)
    {
        const int c = parser->nextChar();
        if (c == 0)
            return true;
        if (c == -1)
            return false;
        if (c < 0)
        {
            if (bad == I18nBadChar::stop)
                return false;
            if (bad == I18nBadChar::skip)
                continue;
        }
        if constexpr (std::is_same_v<decltype(onChar(c)), bool>)
        {
            if (!onChar(c))
                return false;
        }
        else
            onChar(c);
    }
}

#endif
