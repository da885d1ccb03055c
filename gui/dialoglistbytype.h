#ifndef gui_dialoglistbytype_h_included
#define gui_dialoglistbytype_h_included

#include <cstdint>
#include <list>

class Dialog;
class DialogParentReference;

// The open dialogs of one dialog id, taken from the application module's registry when built (in
// registry order), with a cursor that starts at the first. Needs the application module. Main
// thread only; the dialogs are not owned and may go while the list lives.
class DialogListByType
{
public:
    explicit DialogListByType(int32_t dialogId);
    // Only the dialogs opened under the reference's target.
    DialogListByType(const DialogParentReference& parent, int32_t dialogId);
    DialogListByType(const DialogListByType&) = delete;
    DialogListByType& operator=(const DialogListByType&) = delete;

    const std::list<Dialog*>& dialogs() const { return list; }
    // The dialog at the cursor; null past the end.
    Dialog* current() const;
    // Moves the cursor on; the dialog there, or null past the end.
    Dialog* next();

private:
    std::list<Dialog*> list;
    std::list<Dialog*>::const_iterator cursor;
};

#endif
