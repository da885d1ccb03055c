#include "gui/lobbymodule.h"

#include <cstring>

#include "gui/broadcaster.h"
#include "gui/commclientprocessor.h"
#include "gui/useraccount.h"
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
    setInstallServers();
    subscribeGlobalPublication();
}

LobbyModule::~LobbyModule()
{
    releaseGlobalPublication();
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
    return serverAddresses[static_cast<size_t>(kind)];
}

const PString& LobbyModule::getServerObject(LobbyServerKind kind) const
{
    return serverObjects[static_cast<size_t>(kind)];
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

void LobbyModule::setServer(LobbyServerKind kind, const char* address, const char* object)
{
    serverAddresses[static_cast<size_t>(kind)].assign(address ? address : "");
    serverObjects[static_cast<size_t>(kind)].assign(object ? object : "");
}

void LobbyModule::storeClientFeatures(uint64_t on1, uint64_t on2)
{
    AppModule& module = AppModule::instance();
    const uint64_t before1 = module.getClientFeatures();
    const uint64_t before2 = module.getClientFeatures2();
    *clientFeatureOn = on1;
    *clientFeature2On = on2;
    module.setUserIniUInt64("ClientFeature", "ClientFeatureOn", on1);
    module.setUserIniUInt64("ClientFeature", "ClientFeature2On", on2);
    const uint64_t after1 = module.getClientFeatures();
    const uint64_t after2 = module.getClientFeatures2();
    Broadcaster::instance().notifyClientFeaturesChanged(after1 & ~before1, before1 & ~after1, after2 & ~before2,
                                                        before2 & ~after2);
}

uint32_t LobbyModule::findPlayerImage(const char* userName) const
{
    if (!playerImagesLoaded || !userName || !*userName)
        return 0;
    const auto found = playerImages.find(PString(userName));
    return found == playerImages.end() ? 0 : found->second;
}

void LobbyModule::setPlayerImages(std::map<PString, uint32_t> images)
{
    playerImages = std::move(images);
    playerImagesLoaded = true;
}

void LobbyModule::setInstallServers()
{
    setServer(LobbyServerKind::regulator, ServerDirectorySettings::get("regulatoraddress"),
              ServerDirectorySettings::get("regulatorobject"));
    setServer(LobbyServerKind::reporter, ServerDirectorySettings::get("reporteraddress"),
              ServerDirectorySettings::get("reporterobject"));
}

PString LobbyModule::serverAddress()
{
    AppModule& module = AppModule::instance();
    PString address("ip:");
    address.append(module.getAppIniString("Connect", "host", "localhost"));
    address.appendChar(':');
    address.append(module.getAppIniString("Connect", "port", "443"));
    return address;
}

void LobbyModule::subscribeGlobalPublication()
{
    _CommClientProcessor* holder = AppModule::instance().getConnectionPoolHolder();
    if (!holder)
        return;
    const PString address = serverAddress();
    holder->getSubscriberPool().subscribe(*globalPublisherData, address.c_str(), "GlobalPublisherInstance",
                                          "GlobalPublisherData");
    holder->getSubscriberPool().subscribe(*globalPublisherMinVersion, address.c_str(), "GlobalPublisherInstance",
                                          "MinClientVersionPublisher");
}

void LobbyModule::releaseGlobalPublication()
{
    AppModule* module = AppModule::instanceOrNull();
    _CommClientProcessor* holder = module ? module->getConnectionPoolHolder() : nullptr;
    if (!holder)
        return;
    CommClientSubscriber* const subscribers[] = {globalPublisherData.get(), globalPublisherMinVersion.get()};
    for (CommClientSubscriber* subscriber : subscribers) {
        holder->getSubscriberPool().cancelQueued(subscriber);
        if (subscriber->isSubscribed())
            holder->getSubscriberPool().CommClientSubscriberPool::unsubscribe(*subscriber);
    }
}

void LobbyModule::logOut(const Observable* request, bool clearUserData)
{
    AppModule& module = AppModule::instance();
    regulator->dropWaitingConnections(request == regulator.get() ? regulator.get() : nullptr);
    // The lobby's own connections and their sessions come with the lobby server connections.
    module.logNotAvailableOnce("logOut");
    if (module.getAuthLevel() <= 0)
        return;
    if (clearUserData)
        currentUserAccount.clear();
    module.clearAuth(request, 0);
}

void LobbyModule::setUserCountryAndState(const char* country, const char* state)
{
    const bool none = !country || !*country || strcmp(country, "--") == 0;
    const bool changed = strcmp(none ? "" : country, userCountry.c_str()) != 0;
    userCountry = none ? "" : country;
    userState = state ? state : "";
    AppModule& module = AppModule::instance();
    if (module.getAuthLevel() > 0) {
        module.setUserIniString("User", "Country", userCountry.c_str());
        module.setUserIniString("User", "State", userState.c_str());
    }
    if (changed)
        module.logNotAvailableOnce("the lobby's country-dependent data and news");
}
