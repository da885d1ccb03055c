#ifndef plib_ppmsg_h_included
#define plib_ppmsg_h_included

#include <concepts>
#include <cstdint>
#include <span>

#include "plib/climsgid.h"
#include "plib/localetable.h"

class PString;

// One text slot of a string table: null when the locale has no text of its own; the flags word
// belongs to the localisation layer (bit 0: the text is mark-up).
struct PMsgTextSlot
{
    const char* text;
    int32_t flags;
};

// One string table: the slot of message i in locale L is slots[i + L * count]; null until texts are
// installed. count includes the reserved message 0. ownsSlots: the slot array and its texts were
// allocated by the message loader, which frees them when it replaces them.
struct PMsgDataTable
{
    PMsgTextSlot* slots;
    uint32_t count;
    bool ownsSlots = false;
};

// One row of a key table; the rows are sorted by name in strcmp order.
struct PMsgKey
{
    CliMsgId id;
    const char* name;
};

template <class... Args>
concept PMsgArgs = sizeof...(Args) <= 5 && (std::convertible_to<Args, const char*> && ...);

// Appends the text of id in the locale, borrowed along the locale's parent chain (five locales at
// most, then locale 0) and formatted through the table's encoding with %0.. replaced by args. A
// text missing everywhere appends "LC_<locale>_MSG_<index> " and "%n " per argument, formatted
// the same way. A null id or an index outside the string table appends nothing. Any thread.
const char* _PMsg(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, int argc,
                  const char* const* argv);

inline const char* PMsg(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id)
{
    return _PMsg(out, locales, locale, id, 0, nullptr);
}
inline const char* PMsg1(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, const char* a0)
{
    const char* argv[] = {a0};
    return _PMsg(out, locales, locale, id, 1, argv);
}
inline const char* PMsg2(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, const char* a0,
                         const char* a1)
{
    const char* argv[] = {a0, a1};
    return _PMsg(out, locales, locale, id, 2, argv);
}
inline const char* PMsg3(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, const char* a0,
                         const char* a1, const char* a2)
{
    const char* argv[] = {a0, a1, a2};
    return _PMsg(out, locales, locale, id, 3, argv);
}
inline const char* PMsg4(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, const char* a0,
                         const char* a1, const char* a2, const char* a3)
{
    const char* argv[] = {a0, a1, a2, a3};
    return _PMsg(out, locales, locale, id, 4, argv);
}
inline const char* PMsg5(PString& out, const LocaleTable& locales, uint32_t locale, CliMsgId id, const char* a0,
                         const char* a1, const char* a2, const char* a3, const char* a4)
{
    const char* argv[] = {a0, a1, a2, a3, a4};
    return _PMsg(out, locales, locale, id, 5, argv);
}

// The flags word of the entry in exactly that locale (no fallback); 0 for a null id or an index
// outside the string table.
uint32_t PMsgFlags(uint32_t locale, CliMsgId id);

// The id of a name in a key table; the null id when the name is not there.
CliMsgId PMsgFindKey(std::span<const PMsgKey> keys, const char* name);

uint32_t _PMsgByKey(PString& out, const LocaleTable& locales, uint32_t locale, std::span<const PMsgKey> keys,
                    const char* name, int argc, const char* const* argv);

// Formats the message of a key as _PMsg does and returns the flags of the requested locale's
// entry; a name not in the table leaves out untouched and gives 0.
template <class... Args>
    requires PMsgArgs<Args...>
uint32_t PMsgByKey(PString& out, const LocaleTable& locales, uint32_t locale, std::span<const PMsgKey> keys,
                   const char* name, Args... args)
{
    const char* argv[] = {args..., nullptr};
    return _PMsgByKey(out, locales, locale, keys, name, sizeof...(Args), argv);
}

void _PMsgStr(PString& out, const LocaleTable& locales, const char* tmpl, int argc, const char* const* argv);

// Formats a given template through the table's encoding (the locale is not used). A null template
// is an assertion failure.
template <class... Args>
    requires PMsgArgs<Args...>
void PMsgStr(PString& out, const LocaleTable& locales, uint32_t /*locale*/, const char* tmpl, Args... args)
{
    const char* argv[] = {args..., nullptr};
    _PMsgStr(out, locales, tmpl, sizeof...(Args), argv);
}

// Byte-wise formatting without an encoding: %0..%9 become the argument of that number (nothing at
// or beyond argc), %% one '%', a '%' before anything else is dropped.
void PMsgFormat(PString& out, const char* tmpl, int argc, const char* const* argv);

template <class... Args>
    requires(sizeof...(Args) >= 1 && PMsgArgs<Args...>)
void PMsgFormat(PString& out, const char* tmpl, Args... args)
{
    const char* argv[] = {args...};
    PMsgFormat(out, tmpl, sizeof...(Args), argv);
}

// Appends the template with every %<digit> removed, %% as '%' and other '%' dropped.
void PMsgStripArgs(PString& out, const char* tmpl);

#endif
