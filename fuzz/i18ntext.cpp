// Client texts of a file or a peer: the text-file reader's two forms, the conversions, the 16-bit
// string built from them and its editing, the text utilities, the text forms (cutting, mark-up
// stripping, long-word breaks, XML escaping, file URLs, percent decoding) and the integer reader.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_textforms.h"
#include "gui/i18n/i18n_utils.h"
#include "gui/i18n/ustring.h"
#include "plib/pstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint32_t base = in.byte() % 37;
    const std::string_view raw = in.bytes(in.left());
    const std::string bytes(raw);
    const char* text = bytes.c_str();

    fuzzRun([&] {
        PString client;
        i18nAppendUtf8(client, text);
        i18nAppendDecoded(i18nDefaultEncoding, client, text);
        PString utf8;
        i18nToUtf8(utf8, text);
        i18nToUtf8Prefix(utf8, text, 7);
        PString back;
        i18nFromUtf8(back, utf8.c_str());
        i18nAppendUpper(back, text);

        ustring units;
        units.assignText(text);
        units.appendDecoded(text, i18nUtf8Encoding);
        units.insertAscii(units.length() / 2, text, 5);
        const uint16_t from[] = {'a', 0};
        const uint16_t to[] = {'x', 'y', 0};
        units.replaceAll(from, to, 1);
        units.trimLeft();
        units.trimRight();
        units.keepOnlyAscii("0123456789 ", 2);
        units.erase(1, 3);
        PString fromUnits;
        i18nAppendUniString(fromUnits, units.c_str());

        PString trimmed(text);
        i18nTrim(trimmed);
        std::vector<PString> words;
        i18nSplitWords(text, words);
        PString expanded;
        i18nExpandSpaces(expanded, text, nullptr, ' ');
        PString stripped;
        i18nStripTags(stripped, text, (base & 1) != 0);
        i18nStripTags(stripped, client.c_str(), false);
        PString cut(text);
        i18nCut(cut, static_cast<int32_t>(base) - 2, (base & 1) != 0);
        PString broken(client);
        i18nBreakLongWords(broken, base);
        PString xml;
        i18nXmlEscape(xml, text);
        i18nFileUrl(client, xml);
        urlDecode(text);
        parseIntegerChars(text, base == 1 ? 0 : base, ',');
        i18nCompareText(text, client.c_str(), 3);
        stringCharSum(text);
    });
    return 0;
}
