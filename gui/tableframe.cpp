#include "gui/tableframe.h"

#include <set>

#include "gui/wyxpoker.h"
#include "platform/core/mainrunloop.h"

namespace
{
std::set<const TableFrame*>& windows()
{
    static std::set<const TableFrame*> all;
    return all;
}
}

size_t LayoutManager::windowCount()
{
    return windows().size();
}

bool LayoutManager::manages(const TableFrame* frame)
{
    return windows().count(frame) != 0;
}

TableFrame::TableFrame(const TableInfo& info) : table(std::make_unique<Table>(*this, info)) {}

TableFrame::~TableFrame()
{
    windows().erase(this);
    if (AppModule* module = AppModule::instanceOrNull(); module && windowMade)
        module->removeTable(table.get());
}

bool TableFrame::createWindow(uint64_t, bool show)
{
    windows().insert(this);
    windowMade = true;
    table->show(show);
    return true;
}

void TableFrame::deleteLater(TableFrame* frame)
{
    platform::mainQueueAsync([frame] {
        if (LayoutManager::manages(frame))
            delete frame;
    });
}
