#include "gui/i18n/i18n_msgfile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gui/i18n/i18n_currency.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_hooks.h"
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

// The slot array of one load and the texts it points at, freed together.
struct LoadedTexts
{
    std::vector<PMsgTextSlot> slots;
    std::vector<std::unique_ptr<char[]>> texts;

    // A copy of the text with the escapes \r and \n turned into their characters.
    const char* keep(const char* begin, const char* end)
    {
        auto copy = std::make_unique<char[]>(static_cast<size_t>(end - begin) + 1);
        char* out = copy.get();
        for (const char* p = begin; p < end; ++p)
        {
            if (*p == '\\' && p + 1 < end && (p[1] == 'r' || p[1] == 'n'))
            {
                *out++ = p[1] == 'r' ? '\r' : '\n';
                ++p;
            }
            else
                *out++ = *p;
        }
        *out = 0;
        texts.push_back(std::move(copy));
        return texts.back().get();
    }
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

const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

const char* skipField(const char* p)
{
    while (*p && !isBlank(*p))
        ++p;
    return p;
}

// One data line cut into its fields; false when the line ends too early.
struct MessageLine
{
    PString code;
    PString key;
    int32_t flags = 0;
    const char* text = nullptr;
    const char* textEnd = nullptr;

    bool read(const char* p, const char* end)
    {
        const char* field = p;
        p = skipField(p);
        if (!*p)
            return false;
        code.assignN(field, p - field);
        p = skipBlanks(p);
        field = p;
        p = skipField(p);
        if (!*p)
            return false;
        key.assignN(field, p - field);
        p = skipBlanks(p);
        field = p;
        p = skipField(p);
        if (!*p || !p[1])
            return false;
        flags = p_atoi(PString(field, p).c_str());
        text = p + 1;
        textEnd = end;
        return true;
    }
};

int32_t localeOfCode(const LocaleTable& locales, const char* code)
{
    for (uint32_t locale = 0; locale < locales.count; ++locale)
        if (strcmp(locales.locales[locale].code, code) == 0)
            return static_cast<int32_t>(locale);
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
    bytes.alloc(static_cast<size_t>(size));
    if (fread(bytes.ptr(), 1, bytes.size(), file.get()) != bytes.size())
    {
        PLog("error reading localized message file");
        return false;
    }
    return true;
}

// The plain text of the file's bytes, or false when they are not a message file.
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
    text.assignN(reinterpret_cast<const char*>(p), static_cast<ptrdiff_t>(length));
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

int64_t i18nReadLine(I18nLineReader& reader, PString& line)
{
    line.clear();
    PString collected;
    for (;;)
    {
        if (reader.pos == reader.filled)
        {
            if (reader.ended)
                break;
            reader.filled = reader.input.read(reader.buffer, sizeof reader.buffer);
            reader.pos = 0;
            if (reader.filled == 0)
            {
                reader.ended = true;
                break;
            }
        }
        const char* start = reader.buffer + reader.pos;
        const char* stop = reader.buffer + reader.filled;
        const char* p = start;
        while (p < stop && *p != '\n' && *p != '\r')
            ++p;
        collected.appendN(start, p - start);
        reader.pos = static_cast<size_t>(p - reader.buffer);
        if (p < stop)
        {
            ++reader.pos; // the line end
            line = std::move(collected);
            return static_cast<int64_t>(line.length());
        }
    }
    if (collected.isEmpty())
        return -1;
    line = std::move(collected);
    return static_cast<int64_t>(line.length());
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

    I18nLineReader reader(input);
    PString line;
    MessageLine fields;
    int32_t lineNumber = 0;
    for (int64_t length; (length = i18nReadLine(reader, line)) >= 0;)
    {
        if (length == 0)
            continue;
        ++lineNumber;
        const char* p = skipBlanks(line.c_str());
        if (!*p || *p == '#')
            continue;
        if (!fields.read(p, line.c_str() + line.length()))
        {
            error.assign("unexpected EOL").append(" on line ").appendInt(lineNumber);
            PLog("i18nLoadDynamicTable aborted: %s", error.c_str());
            return -1;
        }
        const int32_t lineLocale = localeOfCode(locales, fields.code.c_str());
        if (lineLocale < 0)
            continue;
        const CliMsgId id = PMsgFindKey(keys, fields.key.c_str());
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
    i18nReloadCurrencies(locale);
    return lines >= 1;
}
