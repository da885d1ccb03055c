#ifndef gui_lobbymodule_h_included
#define gui_lobbymodule_h_included

#include <cstdint>
#include <memory>

#include "gui/dialog.h"
#include "gui/regulatornullconnection.h"
#include "gui/serverdirectorysettings.h"
#include "gui/simplesignal.h"

// The lobby window: a frame opened as a top-most dialog; its children are top-level windows.
class LobbyFrame : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4098;

    explicit LobbyFrame(HtmlSignalInterface* owner);

    int32_t getWindowKind() const override { return 0; }
    std::unique_ptr<HtmlDialogCreateParam> createChildParam(int32_t firstOption, int32_t showMode, bool flag,
                                                            const void* opaque, const int32_t& placement) override;
};

// The server kinds of the lobby's server directory.
enum class LobbyServerKind
{
    cashier,
    fileServer,
    loyaltyStore,
    homeGames,
    regulator,
    reporter,
    templateServer,
    webToken,
    auxiliaryLobby,
    miniGames,
    rewardsChest,
    publications,
    logInServer,
    lotteryTourneys,
    sitGoStarter,
    gameStarter,
};

// The lobby side of the client, created by the application module with the addresses of its two
// client-feature words. Main thread only.
class LobbyModule : public SimpleSignal
{
public:
    LobbyModule(uint64_t* clientFeatureOn, uint64_t* clientFeature2On);
    ~LobbyModule() override;

    const char* className() const override { return "LobbyModule"; }
    bool ProcessDialogSignal(Dialog* child, int32_t code) override;

    // Opens the lobby window as a top-most dialog; false when that fails.
    bool start();
    // The platform's quit request: remembered once.
    void requestQuit();
    bool isQuitRequested() const { return quitRequested; }

    // The lobby window's parent reference (empty without a window).
    DialogParentReference getLobbyParentReference();
    bool isLobbyWindowActive();
    void activateLobbyWindow();
    bool isLobbyMinimized() const { return false; }
    // The lobby's check of an address it may open itself.
    bool checkUrl(const char*) const { return false; }
    // The address and server-object name of a server kind ("" while unknown).
    const PString& getServerAddress(LobbyServerKind kind) const;
    const PString& getServerObject(LobbyServerKind kind) const;
    HtmlSignalInterface& getSignal() { return *this; }
    LobbyFrame* getLobbyFrame() const { return lobbyFrame; }
    // The one unauthenticated regulator connection, made and destroyed with the lobby module.
    RegulatorNullConnection& getRegulatorNullConnection() { return *regulatorNull; }

private:
    // The regulator's and the reporter's entries of the server directory: the install's settings
    // as they were when the module was made; empty for the other kinds.
    const PString& installServer(LobbyServerKind kind, bool address) const;
    const PString regulatorAddress{ServerDirectorySettings::get("regulatoraddress")};
    const PString regulatorObject{ServerDirectorySettings::get("regulatorobject")};
    const PString reporterAddress{ServerDirectorySettings::get("reporteraddress")};
    const PString reporterObject{ServerDirectorySettings::get("reporterobject")};
    std::unique_ptr<RegulatorNullConnection> regulatorNull = std::make_unique<RegulatorNullConnection>();

private:
    uint64_t* const clientFeatureOn;
    uint64_t* const clientFeature2On;
    LobbyFrame* lobbyFrame = nullptr; // owned by the dialog registry once open
    std::unique_ptr<LobbyFrame> unopenedFrame;
    bool quitRequested = false;
    const PString noServer;
};

#endif
