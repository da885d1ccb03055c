#include <gtest/gtest.h>

#include "gui/tests/appmoduletestutil.h"
#include "gui/wyxpoker.h"

namespace
{
class BrandMessageTest : public AppModuleTest
{
};
} // namespace

TEST_F(BrandMessageTest, IsAWarningUnderTheBrandCaptionWithOneButtonAndGoesWhenAnswered)
{
    start();
    const size_t before = openDialogs();
    module->showBrandMessage("Your limit was changed");
    EXPECT_TRUE(log.has("Headless dialog 4251 (MSGBOX) shown: text 'Your limit was changed', caption "
                        "'TXTCLI_Kestrune', buttons 1:TXTCLI_OK, icon 48"))
        << log.text();
    ASSERT_NE(module->findDialogById(AppModule::brandMessageDialogId), nullptr);
    EXPECT_EQ(openDialogs(), before + 1);

    ASSERT_TRUE(engine().press(AppModule::brandMessageDialogId, 1, false));
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findDialogById(AppModule::brandMessageDialogId), nullptr);
    EXPECT_EQ(openDialogs(), before);
}
