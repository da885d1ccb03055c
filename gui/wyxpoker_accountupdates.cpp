#include "gui/wyxpoker.h"

#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"

void AppModule::updateUserAccount(HtmlSignalInterface& dialog, const DialogParentReference& parent,
                                  UserAccount& account, UpdateUserRequest kind, uint32_t mask)
{
    updateUserAccountEx(dialog, parent, account, kind, mask, 0, 1);
}

void AppModule::updateUserAccountEx(HtmlSignalInterface& dialog, const DialogParentReference& parent,
                                    UserAccount& account, UpdateUserRequest kind, uint32_t mask,
                                    int32_t failureSignal, int32_t successSignal)
{
    getLobbyModule().getRegulatorConnection().updateUserAccount(dialog, parent, account, kind, mask, failureSignal,
                                                                successSignal);
}

void AppModule::updateRealMoneyAccount(HtmlSignalInterface& dialog, const DialogParentReference& parent,
                                       const UserAccount& account, int32_t failureSignal, int32_t successSignal,
                                       uint32_t successParam, bool flag)
{
    getLobbyModule().getRegulatorConnection().updateRealMoneyAccount(dialog, parent, account, failureSignal,
                                                                     successSignal, successParam, flag);
}

void AppModule::processUpdateUserReply(HtmlSignalInterface&, UpdateUserRequest, CommMsgParser&, const UserAccount&,
                                       uint32_t, int32_t, int32_t)
{
    // The lobby module's account-update result handler comes with the lobby's commands.
    getLobbyModule();
    logNotAvailableOnce("processUpdateUserReply");
}
