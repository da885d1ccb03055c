#include "gui/vizutournframe.h"

VizuTournFrame::VizuTournFrame(HtmlSignalInterface* parent, const ObjectCreateReason& reason,
                               const TournServerAddress& serverAddress, uint32_t tournId, int32_t relatedTournId,
                               int32_t creationValue, bool flag1, bool flag2, bool flag3, int32_t dialogId)
    : TournFrame(parent, "VIZU-TOURN-LOBBY", reason, serverAddress, tournId, relatedTournId, creationValue, dialogId),
      windowFlags{flag1, flag2, flag3}
{
}
