#include "engine/glview.h"

namespace cocos2d
{
void GLView::setDesignSize(float width, float height, int policy_)
{
    if (!(width > 0) || !(height > 0))
        return;
    const Size size{width, height};
    if (size == requestedDesignSize && policy_ == policy)
        return;
    requestedDesignSize = size;
    policy = policy_;
}
}
