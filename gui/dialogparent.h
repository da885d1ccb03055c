#ifndef gui_dialogparent_h_included
#define gui_dialogparent_h_included

#include <cstdint>
#include <memory>

#include "engine/weakreferencable.h"
#include "html/htmldialog.h"

class Dialog;

// The part of every window that dialogs can be opened over. Its destruction marks every reference
// taken from it dead. Main thread only.
class DialogParent : public cocos2d::WeakReferencable
{
public:
    DialogParent() = default;
    virtual ~DialogParent() = default;
    DialogParent(const DialogParent&) = delete;
    DialogParent& operator=(const DialogParent&) = delete;

    // Creation parameters of a child window; by default the lobby's, and none (a top-level child)
    // when this is the lobby parent itself.
    virtual std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                                    const void* opaque, const int32_t& placement);
    virtual void childOpened(Dialog* child);
    virtual void childClosed(Dialog* child, int32_t value);
};

// A weak reference to a parent window, copied freely; alive while the parent lives.
class DialogParentReference
{
public:
    DialogParentReference() = default;
    explicit DialogParentReference(DialogParent* parent);

    bool isAlive() const { return cell && cell->self; }
    // The parent while it lives, else null.
    DialogParent* getTarget() const { return isAlive() ? target : nullptr; }
    bool operator==(const DialogParentReference& other) const { return cell == other.cell; }

    // Resolved through the application module (a dead reference stands for the lobby's); PAssert
    // when even that is dead.
    std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                            const void* opaque, const int32_t& placement) const;
    // Nothing when the parent is gone.
    void notifyChildOpened(Dialog* child) const;
    void notifyChildClosed(Dialog* child, int32_t value) const;

private:
    std::shared_ptr<cocos2d::WeakReferencable::Cell> cell;
    DialogParent* target = nullptr;
};

#endif
