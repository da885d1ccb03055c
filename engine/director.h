#ifndef engine_director_h_included
#define engine_director_h_included

#include <memory>

namespace cocos2d
{
class ContextManager;

// The one director of the process; every window's state lives with its context manager.
class Director
{
public:
    // Created on first use; never null.
    static Director* getInstance();

    const std::shared_ptr<ContextManager>& getContextManager() const { return contextManager; }

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    ~Director();

private:
    Director();

    std::shared_ptr<ContextManager> contextManager;
};
}

#endif
