#ifndef engine_geometry_h_included
#define engine_geometry_h_included

namespace cocos2d
{
struct Size
{
    float width = 0;
    float height = 0;

    bool operator==(const Size&) const = default;
};
}

#endif
