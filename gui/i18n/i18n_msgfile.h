#ifndef gui_i18n_i18n_msgfile_h_included
#define gui_i18n_i18n_msgfile_h_included

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "plib/ppmsg.h"

class PBlock;
class PInputStream;
class PString;

// Lines of an input cut at every line feed and every carriage return, read in 4096-byte chunks.
class I18nLineReader
{
public:
    explicit I18nLineReader(PInputStream& input_) : input(input_) {}

    // The next line as a range: inside the reader's buffer when the line lies there whole without
    // a zero byte (valid until the next call), else gathered in spill, each piece up to its first
    // zero byte. False at the end of the input.
    bool next(std::string& spill, const char*& begin, const char*& end);

private:

    PInputStream& input;
    char buffer[4096];
    size_t pos = 0;
    size_t filled = 0;
    bool ended = false;
};

// line := the next line (a carriage return and line feed pair gives an empty line between them);
// its length, or -1 at the end of the input.
int64_t i18nReadLine(I18nLineReader& reader, PString& line);

// Whether the loader stores a line: locale table, current locale, the new slot array, message
// count, the line's locale and flags, the message index.
using I18nLoadFilter = bool (*)(const LocaleTable& locales, uint32_t current, const PMsgTextSlot* slots,
                                uint32_t messageCount, uint32_t lineLocale, int32_t flags, uint32_t message);
// Keeps a line for the current locale or an ancestor on its chain while neither the current
// locale nor a nearer ancestor has the message; lines with flag bit 1 always.
bool i18nChainFilter(const LocaleTable& locales, uint32_t current, const PMsgTextSlot* slots, uint32_t messageCount,
                     uint32_t lineLocale, int32_t flags, uint32_t message);
// The switch's rule: a locale that shows the default locale's texts in the game views keeps every
// line of that locale; otherwise the chain filter.
bool i18nMessageFilter(const LocaleTable& locales, uint32_t current, const PMsgTextSlot* slots, uint32_t messageCount,
                       uint32_t lineLocale, int32_t flags, uint32_t message);

// Reads the message lines into a new slot array of the table (owned by it), replacing the old one.
// The number of non-empty lines read, or -1 with error set (the table unchanged) after a
// malformed line.
int32_t i18nLoadDynamicTable(const LocaleTable& locales, PMsgDataTable& table, std::span<const PMsgKey> keys,
                             PInputStream& input, PString& error, I18nLoadFilter filter, uint32_t currentLocale);

// Frees the client table's loaded slots and texts.
void i18nUnloadMessages();
// The same for another table of messageCount messages.
void i18nUnloadTable(PMsgDataTable& table, uint32_t messageCount);

// The bytes of a message file holding the signed text (the signature line, then the message
// lines): the signature bytes, then the text scrambled with the key byte.
void i18nComposeMessageFile(PBlock& out, const char* signedText, size_t length, uint8_t key);

// The locale switch: reads the localised message file and loads the texts of the locale's chain.
// False, with the reason logged, when it failed; a failed signature check raises the verifier's
// error and changes nothing.
bool i18nSetLocale(uint32_t locale, bool force);

#endif
