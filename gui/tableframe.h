#ifndef gui_tableframe_h_included
#define gui_tableframe_h_included

#include <cstdint>
#include <memory>

#include "gui/table.h"

// The platform frame of a native table window: it owns the table object and its window, a record
// in the application's dialog engine, and leaves the application module's registry when it goes.
class TableFrame
{
public:
    // The window's show states (those of the dialog engine's windows).
    enum : int32_t
    {
        showHidden = 0,
        showMinimised = 3,
        showFront = 6,
    };

    explicit TableFrame(const TableInfo& info);
    ~TableFrame();
    TableFrame(const TableFrame&) = delete;
    TableFrame& operator=(const TableFrame&) = delete;

    // Creates the window next to the neighbour's view (0: the default place); false when the
    // dialog engine cannot make it.
    bool createWindow(uint64_t neighbourViewHandle, bool show);
    Table& getTable() { return *table; }
    uint64_t getViewHandle() const { return reinterpret_cast<uintptr_t>(this); }
    // The window's show state; showHidden without a window.
    int32_t windowState() const;
    // Shows the window in one of the dialog engine's show kinds (nothing without a window).
    void showWindow(int32_t kind);

    // Deletes the frame later on the main loop, when it still exists then.
    static void deleteLater(TableFrame* frame);

private:
    class Window;
    std::unique_ptr<Table> table;
    std::unique_ptr<Window> window;
    bool windowMade = false;
};

// The window layout manager: which table windows exist.
namespace LayoutManager
{
size_t windowCount();
bool manages(const TableFrame* frame);
}

#endif
