#ifndef engine_reloadablecocoselement_h_included
#define engine_reloadablecocoselement_h_included

#include <string>

#include "engine/geometry.h"

// An engine object that rebuilds its content on request under the conditions it was made in: the
// file context current at construction and the design size of the current window's view. Every
// element is registered from the end of its construction to the start of its destruction, in one
// process-wide list that does not own it. Main thread only; an element's prepareReload or reload
// must not construct, destroy or move elements.
class ReloadableCocosElement
{
public:
    virtual ~ReloadableCocosElement();
    ReloadableCocosElement(const ReloadableCocosElement&) = delete;
    ReloadableCocosElement& operator=(const ReloadableCocosElement&) = delete;

    virtual void prepareReload() = 0;
    virtual void reload() = 0;

    // Moves the element to the end of the list (registering it if it was not).
    static void moveToBack(ReloadableCocosElement* element);
    // Each pass calls its operation on every element in list order, with the element's own file
    // context current and its design size handed to the current view, then restores the context
    // current before the pass. An exception from an element ends the pass and propagates.
    static void prepareReloadAll();
    static void reloadAll();

    const std::string& contextName() const { return context; }
    const cocos2d::Size& designSize() const { return size; }

protected:
    ReloadableCocosElement();

private:
    static void _pass(void (ReloadableCocosElement::*operation)());

    std::string context;
    cocos2d::Size size;
};

#endif
