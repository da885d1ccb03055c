#include "gui/i18n/i18n_msgfile.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/i18n/i18n_curr.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_keyhash.h"
#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pblock.h"
#include "plib/pfopen.h"
#include "plib/plog.h"
#include "plib/pnumber.h"
#include "plib/pstream.h"
#include "plib/pstring.h"
#include "protocols/inixorsign.h"

namespace
{
constexpr int32_t flagKeepAlways = 0x2;
constexpr uint32_t flagDefaultTextLocale = 0x100;
constexpr unsigned char signatureBytes[] = {0x80, 0xFE};

// The slot array of one load and the texts it points at, freed together: the texts are packed
// into a few large blocks rather than held one by one.
class LoadedTexts
{
public:
    std::vector<PMsgTextSlot> slots;

    // A copy of the text with the escapes \r and \n turned into their characters.
    const char* keep(const char* begin, const char* end)
    {
        char* const copy = room(static_cast<size_t>(end - begin) + 1);
        char* out = copy;
        for (const char* p = begin; p < end;)
        {
            const char* escape = static_cast<const char*>(memchr(p, '\\', static_cast<size_t>(end - p)));
            const char* stop = escape ? escape : end;
            memcpy(out, p, static_cast<size_t>(stop - p));
            out += stop - p;
            p = stop;
            if (p == end)
                break;
            if (p + 1 < end && (p[1] == 'r' || p[1] == 'n'))
            {
                *out++ = p[1] == 'r' ? '\r' : '\n';
                p += 2;
            }
            else
                *out++ = *p++;
        }
        *out++ = 0;
        used += static_cast<size_t>(out - copy);
        return copy;
    }

private:
    static constexpr size_t blockSize = 64 * 1024;

    // Space for n bytes at the end of the last block, or in a new one.
    char* room(size_t n)
    {
        if (blocks.empty() || blockRoom - used < n)
        {
            blockRoom = std::max(n, blockSize);
            blocks.push_back(std::make_unique_for_overwrite<char[]>(blockRoom));
            used = 0;
        }
        return blocks.back().get() + used;
    }

    std::vector<std::unique_ptr<char[]>> blocks;
    size_t blockRoom = 0;
    size_t used = 0;
};

// The loads each table owns, by their slot array.
std::map<const PMsgTextSlot*, std::unique_ptr<LoadedTexts>>& loads()
{
    static std::map<const PMsgTextSlot*, std::unique_ptr<LoadedTexts>> owned;
    return owned;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

const char* skipField(const char* p, const char* end)
{
    while (p < end && !isBlank(*p))
        ++p;
    return p;
}

// One data line (no zero byte inside) cut into its fields; false when the line ends too early.
struct MessageLine
{
    std::string_view code;
    std::string_view key;
    int32_t flags = 0;
    const char* text = nullptr;
    const char* textEnd = nullptr;

    bool read(const char* p, const char* end)
    {
        const char* field = p;
        p = skipField(p, end);
        if (p == end)
            return false;
        code = std::string_view(field, static_cast<size_t>(p - field));
        p = skipBlanks(p, end);
        field = p;
        p = skipField(p, end);
        if (p == end)
            return false;
        key = std::string_view(field, static_cast<size_t>(p - field));
        p = skipBlanks(p, end);
        field = p;
        p = skipField(p, end);
        if (p == end || p + 1 == end)
            return false;
        flagsText.assignN(field, p - field);
        flags = p_atoi(flagsText.c_str());
        text = p + 1;
        textEnd = end;
        return true;
    }

private:
    PString flagsText; // kept between lines
};

int32_t localeOfCode(const LocaleTable& locales, std::string_view code)
{
    for (uint32_t locale = 0; locale < locales.count; ++locale)
    {
        const char* name = locales.locales[locale].code;
        if (strncmp(name, code.data(), code.size()) == 0 && name[code.size()] == 0)
            return static_cast<int32_t>(locale);
    }
    return -1;
}

bool hasText(const PMsgTextSlot* slots, uint32_t messageCount, uint32_t locale, uint32_t message)
{
    return slots[message + static_cast<size_t>(locale) * messageCount].text != nullptr;
}

// The whole message file, or false with the switch's log line written.
bool readMessageFile(PBlock& bytes)
{
    const I18nHooks* hooks = i18nHooks();
    const char* path = hooks && hooks->messageFilePath ? hooks->messageFilePath() : nullptr;
    std::unique_ptr<FILE, decltype(&fclose)> file(path ? plib_fopen(path, "rb", &i18nClientEncoding) : nullptr,
                                                  &fclose);
    if (!file)
    {
        PLog("error opening localized message file");
        return false;
    }
    long size = fseek(file.get(), 0, SEEK_END) == 0 ? ftell(file.get()) : -1;
    if (size == 0)
    {
        PLog("zero size localized message file");
        return false;
    }
    // The size is the file's word: it sizes the buffer only below the install's limit.
    if (size < 0 || static_cast<uint64_t>(size) > I18nSettings::maxFileSize() || fseek(file.get(), 0, SEEK_SET) != 0)
    {
        PLog("error reading localized message file");
        return false;
    }
    bytes.alloc(static_cast<size_t>(size), 1); // room for the text's terminating zero
    if (fread(bytes.ptr(), 1, bytes.size(), file.get()) != bytes.size())
    {
        PLog("error reading localized message file");
        return false;
    }
    return true;
}

// The plain text of the file's bytes (unscrambled in place and taken over), or false when they
// are not a message file.
bool descramble(PBlock& bytes, PString& text)
{
    if (bytes.size() < 2 || bytes.ptr()[0] != signatureBytes[0] || bytes.ptr()[1] != signatureBytes[1])
    {
        PLog("localized message file is corrupted");
        return false;
    }
    const uint8_t key = I18nSettings::scrambleByte();
    uint8_t* p = bytes.ptr();
    const size_t length = bytes.size() - 2;
    for (size_t i = 0; i < length; ++i)
        p[i] = p[i + 2] ^ key;
    bytes.cut(length);
    text.moveFrom(bytes);
    return true;
}
}

void i18nComposeMessageFile(PBlock& out, const char* signedText, size_t length, uint8_t key)
{
    uint8_t* p = out.alloc(length + 2);
    p[0] = signatureBytes[0];
    p[1] = signatureBytes[1];
    for (size_t i = 0; i < length; ++i)
        p[i + 2] = static_cast<uint8_t>(signedText[i]) ^ key;
}

bool I18nLineReader::next(std::string& spill, const char*& begin, const char*& end)
{
    bool gathered = false;
    for (;;)
    {
        if (pos == filled)
        {
            if (ended)
                break;
            filled = input.read(buffer, sizeof buffer);
            pos = 0;
            if (filled == 0)
            {
                ended = true;
                break;
            }
        }
        const char* start = buffer + pos;
        const char* stop = buffer + filled;
        const char* p = start;
        bool zero = false;
        for (; p < stop && *p != '\n' && *p != '\r'; ++p)
            zero |= *p == 0;
        pos = static_cast<size_t>(p - buffer);
        const bool complete = p < stop;
        if (complete)
            ++pos; // the line end
        if (complete && !gathered && !zero)
        {
            begin = start;
            end = p;
            return true;
        }
        if (!gathered)
            spill.clear(); // keeps the buffer of the line before
        spill.append(start, strnlen(start, static_cast<size_t>(p - start)));
        gathered = true;
        if (complete)
            break;
    }
    if (!gathered || (ended && spill.empty()))
        return false;
    begin = spill.data();
    end = begin + spill.size();
    return true;
}

int64_t i18nReadLine(I18nLineReader& reader, PString& line)
{
    std::string spill;
    const char* begin;
    const char* end;
    if (!reader.next(spill, begin, end))
    {
        line.clear();
        return -1;
    }
    line.assignN(begin, end - begin);
    return end - begin;
}

bool i18nChainFilter(const LocaleTable& locales, uint32_t current, const PMsgTextSlot* slots, uint32_t messageCount,
                     uint32_t lineLocale, int32_t flags, uint32_t message)
{
    if (flags & flagKeepAlways)
        return true;
    if (hasText(slots, messageCount, current, message))
        return false;
    for (uint32_t c = current;;)
    {
        if (c < lineLocale)
            return false;
        if (c == lineLocale)
            return true;
        const uint32_t parent = locales.locales[c].parent;
        if (parent == c || parent >= locales.count || hasText(slots, messageCount, parent, message))
            return false;
        c = parent;
    }
}

bool i18nMessageFilter(const LocaleTable& locales, uint32_t current, const PMsgTextSlot* slots, uint32_t messageCount,
                       uint32_t lineLocale, int32_t flags, uint32_t message)
{
    static const uint32_t defaultLocale = i18nDefaultLocale(false);
    if ((locales.locales[current].flags & flagDefaultTextLocale) && lineLocale == defaultLocale)
        return true;
    return i18nChainFilter(locales, current, slots, messageCount, lineLocale, flags, message);
}

int32_t i18nLoadDynamicTable(const LocaleTable& locales, PMsgDataTable& table, std::span<const PMsgKey> keys,
                             PInputStream& input, PString& error, I18nLoadFilter filter, uint32_t currentLocale)
{
    const uint32_t cur = currentLocale < locales.count ? currentLocale : 0;
    const uint32_t messageCount = static_cast<uint32_t>(keys.size());
    auto loaded = std::make_unique<LoadedTexts>();
    loaded->slots.assign(static_cast<size_t>(locales.count) * messageCount, PMsgTextSlot{nullptr, 0});
    PMsgTextSlot* slots = loaded->slots.data();

    const I18nKeyHash index(keys);
    I18nLineReader reader(input);
    std::string spill;
    MessageLine fields;
    std::string lastCode;
    int32_t lastLocale = -1;
    int32_t lineNumber = 0;
    for (const char *begin, *end; reader.next(spill, begin, end);)
    {
        if (begin == end)
            continue;
        ++lineNumber;
        const char* p = skipBlanks(begin, end);
        if (p == end || *p == '#')
            continue;
        if (!fields.read(p, end))
        {
            error.assign("unexpected EOL").append(" on line ").appendInt(lineNumber);
            PLog("i18nLoadDynamicTable aborted: %s", error.c_str());
            return -1;
        }
        if (fields.code != lastCode) // the lines come grouped by locale
        {
            lastCode.assign(fields.code);
            lastLocale = localeOfCode(locales, fields.code);
        }
        const int32_t lineLocale = lastLocale;
        if (lineLocale < 0)
            continue;
        const CliMsgId id = index.find(fields.key.data(), fields.key.size());
        if (!id.table || id.index >= messageCount)
            continue;
        const uint32_t locale = static_cast<uint32_t>(lineLocale);
        if (filter && !filter(locales, cur, slots, messageCount, locale, fields.flags, id.index))
            continue;
        slots[id.index + static_cast<size_t>(locale) * messageCount] =
            PMsgTextSlot{loaded->keep(fields.text, fields.textEnd), fields.flags};
        if (filter && locale != cur && !(fields.flags & flagKeepAlways))
            slots[id.index + static_cast<size_t>(cur) * messageCount].flags = fields.flags;
    }
    i18nUnloadTable(table, messageCount);
    loads()[slots] = std::move(loaded);
    table.slots = slots;
    table.count = messageCount;
    table.ownsSlots = true;
    return lineNumber;
}

void i18nUnloadTable(PMsgDataTable& table, uint32_t)
{
    if (!table.ownsSlots)
        return;
    loads().erase(table.slots);
    table.slots = nullptr;
    table.ownsSlots = false;
}

void i18nUnloadMessages()
{
    i18nUnloadTable(i18nClientTable, i18nClientTable.count);
}

bool i18nSetLocale(uint32_t locale, bool force)
{
    if (!i18nIsLocaleEnabled(locale))
    {
        if (!force)
        {
            PLog("invalid locale %i, ignored", static_cast<int>(locale));
            return false;
        }
        locale = 0;
    }
    if (locale == i18nCurrentLocale && !force)
    {
        PLog("locale set to %i", static_cast<int>(locale));
        return true;
    }
    if (force)
        PLog("setting locale to %i...", static_cast<int>(locale));
    else
        PLog("switching locale from %i to %i...", static_cast<int>(i18nCurrentLocale), static_cast<int>(locale));

    PBlock bytes;
    PString text;
    if (!readMessageFile(bytes) || !descramble(bytes, text))
        return false;
    XorIniFile::_checkSignature(text);

    i18nCurrentLocale = locale;
    if (const I18nHooks* hooks = i18nHooks(); hooks && hooks->localeChanged)
        hooks->localeChanged(locale);

    PBlock plain;
    plain.moveFrom(text);
    if (plain.size())
        plain.cut(plain.size() - 1); // the string's terminating zero
    PMemInputStream input(plain);
    PString error;
    const int32_t lines = i18nLoadDynamicTable(i18nLocaleTable(), i18nClientTable, i18nKeyIndexes()[0].keys(), input,
                                               error, i18nMessageFilter, locale);
    if (lines < 1)
        PLog("error loading localized messages");
    else
        PLog("loaded %i localized messages", static_cast<int>(lines));
    // The rupee's signs are client texts: the records are refilled from the texts just loaded.
    i18nReloadCurrencies();
    return lines >= 1;
}
