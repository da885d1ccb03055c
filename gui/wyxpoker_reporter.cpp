#include "gui/wyxpoker.h"

#include "gui/climsgidorstring.h"
#include "gui/lobbymodule.h"
#include "gui/msgbox.h"
#include "gui/wyxpoker_signal.h"

void AppModule::postReporterMessage1112(CommMsgBody& body)
{
    LobbyModule& lobby = getLobbyModule();
    lobby.getReporterConnection().postMessage1112(lobby.getLobbyParentReference(), body);
}

void AppModule::postReporterMessage1114(CommMsgBody& body)
{
    LobbyModule& lobby = getLobbyModule();
    lobby.getReporterConnection().postMessage1114(lobby.getLobbyParentReference(), body);
}

void AppModule::postReporterNullMessage(uint32_t messageId, CommMsgBody& body)
{
    getLobbyModule().getReporterNullConnection().postMessagesNoReply(body, messageId);
}

void AppModule::showBrandMessage(const char* text)
{
    openModalWithoutParent(std::make_unique<MsgBox>(moduleSignal.get(), CliMsgIdOrString::literal(text),
                                                    "TXTCLI_Kestrune", MsgBoxButtonsOk, msgBoxIconWarning,
                                                    brandMessageDialogId, 1));
}
