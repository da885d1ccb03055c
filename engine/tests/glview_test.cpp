#include "engine/glview.h"

#include <gtest/gtest.h>

#include "engine/tests/enginetestutil.h"

namespace
{
TEST(GLViewTest, DesignSizeIgnoresEmptySizes)
{
    struct Row
    {
        const char* name;
        float width;
        float height;
        int policy;
        cocos2d::Size expected;
        int expectedPolicy;
    };
    // Each row starts from a view whose design size is 800 x 600 under policy 2.
    const Row rows[] = {
        {"NewSizeAndPolicy", 1000, 500, 5, {1000, 500}, 5},
        {"NewPolicyOnly", 800, 600, 5, {800, 600}, 5},
        {"ZeroWidth", 0, 500, 5, {800, 600}, 2},
        {"ZeroHeight", 1000, 0, 5, {800, 600}, 2},
        {"NegativeWidth", -10, 500, 5, {800, 600}, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TestView view(1);
        view.setDesignSize(800, 600, 2);
        view.setDesignSize(row.width, row.height, row.policy);
        EXPECT_EQ(row.expected, view.designSize());
        EXPECT_EQ(row.expectedPolicy, view.resolutionPolicy());
    }
}
}
