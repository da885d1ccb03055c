#ifndef gui_msgboxt_h_included
#define gui_msgboxt_h_included

#include "gui/msgbox.h"

// A standard message box that carries one value for its owner, which reads it when the box
// closes; the value goes with the box.
template<class T>
class MsgBoxT : public MsgBox
{
public:
    MsgBoxT(HtmlSignalInterface* owner, const CliMsgIdOrString& message, const CliMsgIdOrString& caption,
            const MsgBoxOpt* options, int32_t flags, int32_t dialogId, int32_t defaultButton, const T& value_)
        : MsgBox(owner, message, caption, options, flags, dialogId, defaultButton), value(value_)
    {
    }

    const T& getValue() const { return value; }

private:
    const T value;
};

#endif
