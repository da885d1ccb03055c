#include "plib/localetable.h"

#include "plib/pstreamencoding.h"
#include "plib/pstringencoding.h"

const LocaleTable& clientLocaleTable()
{
    static const PStreamEncoding* const win1252 = &PStreamEncodingWin1252::instance();
    static const PStreamEncoding* const utf8 = &PStreamEncodingUtf8::instance();
    // parent, 0, name, code, "", stream encoding, list order, flags
    static const LocaleEntry locales[] = {
        {0, 0, "English", "en", "", win1252, 0, 0x7},
        {0, 0, "English (United Kingdom)", "en-GB", "", win1252, 0, 0x0},
        {0, 0, "English (United States)", "en-US", "", win1252, 0, 0x0},
        {0, 0, "French", "fr", "", win1252, 7, 0x7},
        {0, 0, "German", "de", "", win1252, 3, 0x7},
        {0, 0, "Spanish", "es", "", win1252, 5, 0x7},
        {0, 0, "Russian", "ru", "", utf8, 23, 0x47},
        {0, 0, "Portuguese", "pt", "", win1252, 16, 0x7},
        {0, 0, "Dutch", "nl", "", win1252, 13, 0x7},
        {0, 0, "Italian", "it", "", win1252, 9, 0x7},
        {0, 0, "Polish", "pl", "", utf8, 15, 0x47},
        {0, 0, "Hungarian", "hu", "", utf8, 12, 0x47},
        {0, 0, "Danish", "da", "", win1252, 2, 0x7},
        {0, 0, "Swedish", "sv", "", win1252, 20, 0x7},
        {0, 0, "Finnish", "fi", "", win1252, 21, 0x7},
        {0, 0, "Norwegian", "no", "", win1252, 14, 0x7},
        {0, 0, "Japanese", "ja", "", utf8, 25, 0x1DF},
        {0, 0, "Simplified Chinese", "zh-CN", "", utf8, 26, 0x1DF},
        {0, 0, "Traditional Chinese", "zh-TW", "", utf8, 26, 0x1DF},
        {0, 0, "Bulgarian", "bg", "", utf8, 22, 0x47},
        {0, 0, "Czech", "cs", "", utf8, 1, 0x47},
        {0, 0, "Romanian", "ro", "", utf8, 17, 0x47},
        {0, 0, "Slovenian", "sl", "", utf8, 18, 0x47},
        {0, 0, "Ukrainian", "uk", "", utf8, 24, 0x47},
        {0, 0, "Greek", "el", "", utf8, 4, 0x16F},
        {0, 0, "Estonian", "et", "", utf8, 6, 0x6F},
        {0, 0, "Lithuanian", "lt", "", utf8, 11, 0x6F},
        {0, 0, "Latvian", "lv", "", utf8, 10, 0x6F},
        {7, 0, "Portuguese (Brazil)", "pt-BR", "", win1252, 16, 0x7},
        {0, 0, "Croatian", "hr", "", utf8, 8, 0x47},
        {0, 0, "Korean", "ko", "", utf8, 27, 0x1DB},
        {5, 0, "Spanish (Latin America)", "es-419", "", win1252, 5, 0x7},
        {0, 0, "Slovak", "sk", "", utf8, 19, 0x41},
        {0, 0, "English (India)", "en-IN", "", win1252, 0, 0x7},
    };
    static const PStringEncodingPStringX clientText;
    static const LocaleTable table{locales, sizeof locales / sizeof locales[0], &clientText};
    return table;
}
