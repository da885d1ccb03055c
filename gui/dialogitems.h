#ifndef gui_dialogitems_h_included
#define gui_dialogitems_h_included

#include <cstdint>

#include "gui/secrettext.h"
#include "html/htmldialog.h"
#include "plib/pstring.h"

// The item messages dialogs send to their elements by id (false when no element answers).
enum DialogItemMessage : int32_t
{
    itemGetText = 0,
    itemSetText = 1,
    itemGetCheck = 2,
    itemSetCheck = 3,
    itemGetSelected = 4, // a select box's chosen option's value
    itemSetSelected = 5, // chooses the option of the value
    itemSetMasked = 6,
    itemEnable = 8,
    itemFocus = 9,
};

// The element's text into out (emptied first).
inline bool dialogGetText(HtmlDialog& dialog, const char* element, PString& out)
{
    out.assign("");
    return dialog.itemMessage(element, itemGetText, &out);
}

// A secret element's text (a password, a PIN) into out; the old value and every copy are wiped.
inline bool dialogGetSecret(HtmlDialog& dialog, const char* element, SecretText& out)
{
    SecretText typed;
    const bool read = dialogGetText(dialog, element, typed);
    out = typed;
    return read;
}

inline bool dialogSetText(HtmlDialog& dialog, const char* element, const char* text)
{
    return dialog.itemMessage(element, itemSetText, const_cast<char*>(text));
}

// A check box's state, or a radio group's chosen index (-1 none); -1 when no element answers.
inline int32_t dialogGetCheck(HtmlDialog& dialog, const char* element)
{
    int32_t state = -1;
    return dialog.itemMessage(element, itemGetCheck, &state) ? state : -1;
}

inline bool dialogSetCheck(HtmlDialog& dialog, const char* element, int32_t state)
{
    return dialog.itemMessage(element, itemSetCheck, reinterpret_cast<void*>(static_cast<intptr_t>(state)));
}

// The value of a select box's chosen option into out (emptied first).
inline bool dialogGetSelected(HtmlDialog& dialog, const char* element, PString& out)
{
    out.assign("");
    return dialog.itemMessage(element, itemGetSelected, &out);
}

inline bool dialogSetSelected(HtmlDialog& dialog, const char* element, const char* value)
{
    return dialog.itemMessage(element, itemSetSelected, const_cast<char*>(value));
}

inline bool dialogEnable(HtmlDialog& dialog, const char* element, bool enable)
{
    return dialog.itemMessage(element, itemEnable, reinterpret_cast<void*>(static_cast<intptr_t>(enable)));
}

// An edit field shows its characters masked (true) or in clear.
inline bool dialogSetMasked(HtmlDialog& dialog, const char* element, bool masked)
{
    return dialog.itemMessage(element, itemSetMasked, reinterpret_cast<void*>(static_cast<intptr_t>(masked)));
}

inline bool dialogFocus(HtmlDialog& dialog, const char* element)
{
    return dialog.itemMessage(element, itemFocus, nullptr);
}

// Posts the dialog's result to its owner; without an owner nothing is posted.
inline void dialogPostResult(HtmlDialog& dialog, int32_t result)
{
    if (HtmlSignalInterface* owner = dialog.getOwner())
        owner->postDialogSignal(&dialog, result);
}

#endif
