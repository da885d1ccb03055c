#include "gui/lobbymodule.h"

#include "gui/wyxpoker.h"
#include "html/htmldialog.h"

LobbyFrame::LobbyFrame(HtmlSignalInterface* owner_) : SimpleDialog(owner_, "LOBBY", dialogIdValue) {}

std::unique_ptr<HtmlDialogCreateParam> LobbyFrame::createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                                    const void* opaque, const int32_t& placement)
{
    auto param = std::make_unique<HtmlDialogCreateParam>();
    param->showKind = showMode;
    param->resizable = flag;
    param->options = static_cast<uint32_t>(firstOption) & 0xFFFFFF;
    param->opaque = const_cast<void*>(opaque);
    param->placement = placement;
    return param;
}

LobbyModule::LobbyModule(uint64_t* clientFeatureOn_, uint64_t* clientFeature2On_)
    : SimpleSignal(true), clientFeatureOn(clientFeatureOn_), clientFeature2On(clientFeature2On_),
      unopenedFrame(std::make_unique<LobbyFrame>(this))
{
}

LobbyModule::~LobbyModule()
{
    AppModule* module = AppModule::instanceOrNull();
    if (lobbyFrame && module && module->isDialogAlive(lobbyFrame)) {
        module->destroyDialog(lobbyFrame);
        delete lobbyFrame;
    }
}

bool LobbyModule::start()
{
    if (!unopenedFrame)
        return lobbyFrame != nullptr;
    std::unique_ptr<Dialog> frame(unopenedFrame.release());
    LobbyFrame* opened = static_cast<LobbyFrame*>(frame.get());
    if (!AppModuleFacade::openTopMostDialog(frame, 1, 0, 0)) {
        unopenedFrame.reset(static_cast<LobbyFrame*>(frame.release()));
        return false;
    }
    lobbyFrame = opened;
    return true;
}

void LobbyModule::requestQuit()
{
    if (!quitRequested)
        quitRequested = true;
}

DialogParentReference LobbyModule::getLobbyParentReference()
{
    if (lobbyFrame)
        return lobbyFrame->getParentReference();
    return unopenedFrame ? unopenedFrame->getParentReference() : DialogParentReference();
}

bool LobbyModule::isLobbyWindowActive()
{
    return lobbyFrame && lobbyFrame->getImpl() && lobbyFrame->getImpl()->visibleState() == 6;
}

void LobbyModule::activateLobbyWindow()
{
    if (lobbyFrame && lobbyFrame->getImpl() && !isLobbyWindowActive())
        lobbyFrame->getImpl()->show(6);
}

const PString& LobbyModule::getServerAddress(LobbyServerKind kind) const
{
    return installServer(kind, true);
}

const PString& LobbyModule::getServerObject(LobbyServerKind kind) const
{
    return installServer(kind, false);
}

bool LobbyModule::ProcessDialogSignal(Dialog* child, int32_t code)
{
    if (!child || child->getDialogId() != AppModule::userIniChangedDialogId)
        return false;
    AppModule& module = AppModule::instance();
    Dialog* box = child;
    AppModuleFacade::destroyDialogIfAlive(box);
    delete child;
    module.onUserIniChangedAnswer(code);
    return true;
}

const PString& LobbyModule::installServer(LobbyServerKind kind, bool address) const
{
    switch (kind) {
    case LobbyServerKind::regulator: return address ? regulatorAddress : regulatorObject;
    case LobbyServerKind::reporter: return address ? reporterAddress : reporterObject;
    default: return noServer;
    }
}
