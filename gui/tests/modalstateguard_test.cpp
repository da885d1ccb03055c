#include "gui/modalstateguard.h"

#include <memory>
#include <vector>

#include "gui/tests/appmoduletestutil.h"

namespace
{
// Records what the guards tell the module.
class ModalModule : public AppModule
{
public:
    void setModalState(bool active) override { told.push_back(active); }
    std::vector<bool> told;
};

class ModalStateGuardTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<ModalModule>();
    }
    std::vector<bool>& told() { return static_cast<ModalModule&>(*module).told; }
};
}

TEST_F(ModalStateGuardTest, NestedGuardsKeepTheModalStateUntilTheOutermostEnds)
{
    const int32_t before = ModalStateGuard::activeCount();
    {
        ModalStateGuard outer(true);
        {
            ModalStateGuard inner(true);
            EXPECT_EQ(ModalStateGuard::activeCount(), before + 2);
            EXPECT_EQ(told(), (std::vector<bool>{true, true}));
        }
        EXPECT_EQ(told(), (std::vector<bool>{true, true, true}));
    }
    EXPECT_EQ(told(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(ModalStateGuard::activeCount(), before);
}

TEST_F(ModalStateGuardTest, AnInactiveGuardNeverCallsTheModule)
{
    const int32_t before = ModalStateGuard::activeCount();
    {
        ModalStateGuard inactive(false);
        EXPECT_EQ(ModalStateGuard::activeCount(), before);
    }
    EXPECT_TRUE(told().empty());
}
