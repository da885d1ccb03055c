#include "engine/director.h"

#include "engine/contextmanager.h"

namespace cocos2d
{
Director::Director() : contextManager(std::make_shared<ContextManager>()) {}

Director::~Director() = default;

Director* Director::getInstance()
{
    static const std::unique_ptr<Director> instance(new Director());
    return instance.get();
}
}
