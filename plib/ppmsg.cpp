#include "plib/ppmsg.h"

#include <cstring>

#include "plib/perror.h"
#include "plib/pstring.h"
#include "plib/pstringencoding.h"

namespace {

// Locales tried along a parent chain before locale 0 is taken as the last resort.
constexpr int maxChainLocales = 5;

const char* textOf(const PMsgDataTable& table, uint32_t locale, uint32_t index)
{
    return table.slots[index + static_cast<size_t>(locale) * table.count].text;
}

const char* findText(const LocaleTable& locales, uint32_t locale, const PMsgDataTable& table, uint32_t index)
{
    uint32_t current = locale;
    for (int tried = 1;; ++tried) {
        if (current >= locales.count)
            break;
        if (const char* text = textOf(table, current, index))
            return text;
        uint32_t parent = locales.locales[current].parent;
        if (parent == current)
            return nullptr;
        if (tried == maxChainLocales)
            break;
        current = parent;
    }
    return textOf(table, 0, index);
}

// Copies tmpl to out, giving each %<digit> to onDigit, %% as one '%' and dropping other '%'.
template <class OnDigit>
void scanTemplate(PString& out, const char* tmpl, OnDigit onDigit)
{
    for (const char* p = tmpl; *p; ++p) {
        if (*p != '%') {
            out.appendChar(*p);
            continue;
        }
        char next = p[1];
        if (next == '%') {
            out.appendChar('%');
            ++p;
        } else if (next >= '0' && next <= '9') {
            onDigit(next - '0');
            ++p;
        }
    }
}

} // namespace

const char* _PMsg(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, int argc,
                  const char* const* argv)
{
    const PMsgDataTable* table = id.table;
    if (!table || id.index == 0 || id.index >= table->count)
        return out.c_str();
    PASSERT(table->slots);
    PASSERT(locales.encoding);

    const char* text = findText(locales, locale, *table, id.index);
    PString placeholder;
    if (!text) {
        // Visible in the client, so a missing translation gets noticed and can be traced.
        placeholder.append("LC_").appendUint(locale).append("_MSG_").appendUint(id.index).appendChar(' ');
        for (int i = 0; i < argc; ++i)
            placeholder.appendChar('%').appendInt(i).appendChar(' ');
        text = placeholder.c_str();
    }
    locales.encoding->format(out, text, argc, argv);
    return out.c_str();
}

uint32_t PMsgFlags(uint32_t locale, CliMsgId id)
{
    const PMsgDataTable* table = id.table;
    if (!table || !table->slots || id.index == 0 || id.index >= table->count)
        return 0;
    return static_cast<uint32_t>(table->slots[id.index + static_cast<size_t>(locale) * table->count].flags);
}

CliMsgId PMsgFindKey(std::span<const PMsgKey> keys, const char* name)
{
    size_t lo = 0;
    size_t hi = keys.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int cmp = strcmp(name, keys[mid].name);
        if (cmp == 0)
            return keys[mid].id;
        if (cmp < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return CliMsgId();
}

uint32_t _PMsgByKey(PString& out, const LocaleTable& locales, uint32_t locale, std::span<const PMsgKey> keys,
                    const char* name, int argc, const char* const* argv)
{
    CliMsgId id = PMsgFindKey(keys, name);
    if (!id.table)
        return 0;
    _PMsg(out, locales, locale, id, argc, argv);
    // A locale the table does not know has no entries of its own to read flags from.
    return locale < locales.count ? PMsgFlags(locale, id) : 0;
}

void _PMsgStr(PString& out, const LocaleTable& locales, const char* tmpl, int argc, const char* const* argv)
{
    PASSERT(tmpl);
    PASSERT(locales.encoding);
    locales.encoding->format(out, tmpl, argc, argv);
}

void PMsgFormat(PString& out, const char* tmpl, int argc, const char* const* argv)
{
    scanTemplate(out, tmpl, [&](int i) {
        if (i < argc)
            out.append(argv[i]);
    });
}

void PMsgStripArgs(PString& out, const char* tmpl)
{
    scanTemplate(out, tmpl, [](int) {});
}
