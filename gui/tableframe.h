#ifndef gui_tableframe_h_included
#define gui_tableframe_h_included

#include <cstdint>
#include <memory>

#include "gui/table.h"

// The platform frame of a native table window: it owns the table object, and leaves the
// application module's registry when it goes.
class TableFrame
{
public:
    explicit TableFrame(const TableInfo& info);
    ~TableFrame();
    TableFrame(const TableFrame&) = delete;
    TableFrame& operator=(const TableFrame&) = delete;

    // Creates the window next to the neighbour's view (0: the default place); false when the
    // platform cannot make it.
    bool createWindow(uint64_t neighbourViewHandle, bool show);
    Table& getTable() { return *table; }
    uint64_t getViewHandle() const { return reinterpret_cast<uintptr_t>(this); }

    // Deletes the frame later on the main loop, when it still exists then.
    static void deleteLater(TableFrame* frame);

private:
    std::unique_ptr<Table> table;
    bool windowMade = false;
};

// The window layout manager: which table windows exist.
namespace LayoutManager
{
size_t windowCount();
bool manages(const TableFrame* frame);
}

#endif
