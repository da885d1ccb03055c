#ifndef gui_vizutournframe_h_included
#define gui_vizutournframe_h_included

#include "gui/tournframe.h"

// The tournament lobby window of the lobby frames ("VIZU-TOURN-LOBBY"), with the three window flags
// its creator chose.
class VizuTournFrame : public TournFrame
{
public:
    VizuTournFrame(HtmlSignalInterface* parent, const ObjectCreateReason& reason,
                   const TournServerAddress& serverAddress, uint32_t tournId, int32_t relatedTournId,
                   int32_t creationValue, bool flag1, bool flag2, bool flag3, int32_t dialogId);

    bool getWindowFlag(int index) const { return windowFlags[index]; }

private:
    const bool windowFlags[3];
};

#endif
