#include "gui/dialoglistbytype.h"

#include "gui/wyxpoker.h"

DialogListByType::DialogListByType(int32_t dialogId)
{
    AppModule::instance().listDialogsOfType(list, dialogId);
    cursor = list.begin();
}

DialogListByType::DialogListByType(const DialogParentReference& parent, int32_t dialogId)
{
    AppModule::instance().listDialogsOfType(list, parent, dialogId);
    cursor = list.begin();
}

Dialog* DialogListByType::current() const
{
    return cursor == list.end() ? nullptr : *cursor;
}

Dialog* DialogListByType::next()
{
    if (cursor != list.end())
        ++cursor;
    return current();
}
