#include "gui/orvelrewards.h"

#include <memory>

#include "gui/wyxpoker.h"

namespace
{
std::unique_ptr<OrvelRewards>& model()
{
    static std::unique_ptr<OrvelRewards> instance;
    return instance;
}
} // namespace

OrvelRewards::OrvelRewards() : showOnTable(AppModule::instance().getVizuOptionInt(showOnTableOption, 1) != 0) {}

OrvelRewards& OrvelRewards::instance()
{
    if (!model())
        model().reset(new OrvelRewards);
    return *model();
}

void OrvelRewards::destroyInstance()
{
    model().reset();
}
