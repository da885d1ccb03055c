#include <gtest/gtest.h>

#include "gui/windowplacement.h"

TEST(WindowPlacement, ParsingReadsTheFrameAndTheShowState)
{
    struct Row
    {
        const char* text;
        bool answer;
        PlacementRect rect;
    };
    const Row rows[] = {
        {"320064005E01F401", true, {100, 50, 500, 350}},
        {"320064005E01F401ACACACAC", false, {100, 50, 500, 350}},
        {"320064005E01F401acacacac", true, {100, 50, 500, 350}},
        {"320064005E01F40100000000", true, {100, 50, 500, 350}},
        {"320064005E01F401ACACAC", true, {100, 50, 500, 350}},
        {"320064005E01F40", false, {}},
        {"320064005e01f401", false, {}},
        {"", false, {}},
        {nullptr, false, {}},
        {"0000F6FF00009001", true, {-10, 0, 400, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        PlacementRect rect{1, 2, 3, 4};
        EXPECT_EQ(parsePlacement(row.text, rect), row.answer);
        EXPECT_EQ(rect.left, row.rect.left);
        EXPECT_EQ(rect.top, row.rect.top);
        EXPECT_EQ(rect.right, row.rect.right);
        EXPECT_EQ(rect.bottom, row.rect.bottom);
    }
}
