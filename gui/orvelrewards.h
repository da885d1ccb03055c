#ifndef gui_orvelrewards_h_included
#define gui_orvelrewards_h_included

#include <cstdint>

// The rewards programme's model, as far as the application module reads it: whether a state has
// been received and whether the user shows the rewards bar at tables. Main thread only.
class OrvelRewards
{
public:
    static constexpr const char* showOnTableOption = "OrvelRewardShowOnTable";

    // Made on first use; the show-on-table option is read from the user options then (default 1).
    static OrvelRewards& instance();
    // The model goes (the end of the process or of the module whose options it read).
    static void destroyInstance();

    // 0 none; 1 or 2 once received.
    int32_t getState() const { return state; }
    void setState(int32_t value) { state = value; }
    bool getShowOnTable() const { return showOnTable; }
    void setShowOnTable(bool on) { showOnTable = on; }

private:
    OrvelRewards();

    int32_t state = 0;
    bool showOnTable = true;
};

#endif
