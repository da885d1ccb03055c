#include "engine/reloadablecocoselement.h"

#include <list>

#include "engine/contextmanager.h"
#include "engine/director.h"
#include "engine/fileutils.h"
#include "engine/glview.h"

namespace
{
std::list<ReloadableCocosElement*>& registry()
{
    static std::list<ReloadableCocosElement*> elements;
    return elements;
}

cocos2d::GLView* currentView()
{
    const cocos2d::DirectorWindow* window = cocos2d::Director::getInstance()->getContextManager()->getCurrentWindow();
    return window ? window->view : nullptr;
}

// Makes the recorded context current again when the pass ends, also when an element throws.
class ContextRestore
{
public:
    ContextRestore() : saved(currentFileUtilsContext()) {}
    ~ContextRestore() { selectFileUtilsContext(saved); }
    ContextRestore(const ContextRestore&) = delete;
    ContextRestore& operator=(const ContextRestore&) = delete;

private:
    const std::string saved;
};
}

ReloadableCocosElement::ReloadableCocosElement() : context(currentFileUtilsContext())
{
    if (const cocos2d::GLView* view = currentView())
        size = view->designSize();
    registry().push_back(this);
}

ReloadableCocosElement::~ReloadableCocosElement()
{
    registry().remove(this);
}

void ReloadableCocosElement::moveToBack(ReloadableCocosElement* element)
{
    registry().remove(element);
    registry().push_back(element);
}

void ReloadableCocosElement::prepareReloadAll()
{
    _pass(&ReloadableCocosElement::prepareReload);
}

void ReloadableCocosElement::reloadAll()
{
    _pass(&ReloadableCocosElement::reload);
}

void ReloadableCocosElement::_pass(void (ReloadableCocosElement::*operation)())
{
    const ContextRestore restore;
    for (ReloadableCocosElement* element : registry())
    {
        selectFileUtilsContext(element->context);
        // Without a current view there is no design size to restore; the element still rebuilds.
        if (cocos2d::GLView* view = currentView())
            view->setDesignSize(element->size.width, element->size.height,
                                static_cast<int>(cocos2d::ResolutionPolicy::FIT_AND_EXPAND));
        (element->*operation)();
    }
}
