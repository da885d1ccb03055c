#ifndef gui_lobbymodule_h_included
#define gui_lobbymodule_h_included

#include <cstdint>
#include <map>
#include <memory>

#include "gui/dialog.h"
#include "gui/globalpublishercli.h"
#include "gui/regulatorconnection.h"
#include "gui/regulatornullconnection.h"
#include "gui/reporterconnection.h"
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

    // After the module or its window was re-created: the window is built again; false when that
    // fails. PAssert without a window.
    bool restart();
    // The lobby window's parent reference (empty without a window).
    DialogParentReference getLobbyParentReference();
    bool isLobbyWindowActive();
    void activateLobbyWindow();
    bool isLobbyMinimized() const { return false; }
    // The lobby's check of an address it may open itself.
    bool checkUrl(const char*) const { return false; }
    // The server directory as the lobby server announces it.
    void setServer(LobbyServerKind kind, const char* address, const char* object);
    // True once the lobby's data has arrived.
    bool hasLobbyData() const { return lobbyDataArrived; }
    void setLobbyDataArrived() { lobbyDataArrived = true; }
    // The lobby server's client-feature masks: kept in the application module, written to user.ini
    // and announced with the bits each set switched on and off.
    void storeClientFeatures(uint64_t on1, uint64_t on2);
    // The value shown with the Ice state.
    uint32_t getIceValue() const { return iceValue; }
    void setIceValue(uint32_t value) { iceValue = value; }
    // The player-image list: the image id of a user name; 0 when not loaded or absent.
    uint32_t findPlayerImage(const char* userName) const;
    void setPlayerImages(std::map<PString, uint32_t> images);
    // The lobby's client connection while it is connected (not owned), else null.
    class CommClientConnection* getClientConnection() const { return clientConnection; }
    void setClientConnection(class CommClientConnection* connection) { clientConnection = connection; }
    // The address and server-object name of a server kind ("" while unknown).
    const PString& getServerAddress(LobbyServerKind kind) const;
    const PString& getServerObject(LobbyServerKind kind) const;
    // The pool waiting entries changed (0 replaced, 4 added, 5 removed, 6 emptied): logged until
    // the lobby's list redraws itself.
    void onWaitingListChange(int32_t code, uint32_t id);
    // A web page's request to close its form: "complete", one separator and the dialog id tell the
    // dialog's completion listeners first; a text of the id alone closes without. The open dialog
    // is destroyed and deleted; a "complete" text too short to hold an id closes nothing.
    void closeWebForm(const char* text);
    HtmlSignalInterface& getSignal() { return *this; }
    LobbyFrame* getLobbyFrame() const { return lobbyFrame; }
    // The global publication's subscribers.
    // "ip:<host>:<port>" from section "Connect" of the application settings ("host", default
    // "localhost"; "port", default "443"): where the lobby's subscriptions go.
    PString serverAddress();
    GlobalPublisherData& getGlobalPublisherData() { return *globalPublisherData; }
    GlobalPublisherMinVersion& getGlobalPublisherMinVersion() { return *globalPublisherMinVersion; }
    // The authenticated regulator connection.
    // The reporter connections, made and destroyed with the lobby module.
    ReporterConnection& getReporterConnection() { return *reporter; }
    ReporterNullConnection& getReporterNullConnection() { return *reporterNull; }
    RegulatorConnection& getRegulatorConnection() { return *regulator; }
    // The lobby's log-out on behalf of request (the connection or object asking): the regulator
    // drops its waiting connections, and a logged-in user's stored log-in is cleared (with
    // clearUserData the account's user data first).
    void logOut(const Observable* request, bool clearUserData);
    // The player's country and state ("--" or an empty country: none); written to "User"/"Country"
    // and "User"/"State" of user.ini while logged in.
    void setUserCountryAndState(const char* country, const char* state);
    const PString& getUserCountry() const { return userCountry; }
    const PString& getUserState() const { return userState; }
    // The regulated site a migration goes to; 0: none.
    void setMigrationSite(uint32_t site) { migrationSite = site; }
    uint32_t getMigrationSite() const { return migrationSite; }
    // The one unauthenticated regulator connection, made and destroyed with the lobby module.
    RegulatorNullConnection& getRegulatorNullConnection() { return *regulatorNull; }

private:
    // The regulator's and the reporter's entries of the server directory from the install's
    // settings, until the lobby's server configuration names them.
    void setInstallServers();
    std::unique_ptr<RegulatorNullConnection> regulatorNull = std::make_unique<RegulatorNullConnection>();
    // Owned subscribers of the global publication.
    // Subscribed through the application's subscriber pool when it has one; left with the module.
    void subscribeGlobalPublication();
    void releaseGlobalPublication();
    std::unique_ptr<GlobalPublisherData> globalPublisherData = std::make_unique<GlobalPublisherData>();
    std::unique_ptr<GlobalPublisherMinVersion> globalPublisherMinVersion = std::make_unique<GlobalPublisherMinVersion>();
    // Owned authenticated connections.
    std::unique_ptr<ReporterConnection> reporter = std::make_unique<ReporterConnection>();
    std::unique_ptr<ReporterNullConnection> reporterNull = std::make_unique<ReporterNullConnection>();
    std::unique_ptr<RegulatorConnection> regulator = std::make_unique<RegulatorConnection>();
    // The player's country and state, and the migration site.
    PString userCountry;
    PString userState;
    uint32_t migrationSite = 0;

private:
    uint64_t* const clientFeatureOn;
    uint64_t* const clientFeature2On;
    LobbyFrame* lobbyFrame = nullptr; // owned by the dialog registry once open
    std::unique_ptr<LobbyFrame> unopenedFrame;
    bool quitRequested = false;
    static constexpr size_t serverKindCount = static_cast<size_t>(LobbyServerKind::gameStarter) + 1;
    PString serverAddresses[serverKindCount];
    PString serverObjects[serverKindCount];
    bool lobbyDataArrived = false;
    uint32_t iceValue = 0;
    std::map<PString, uint32_t> playerImages;
    bool playerImagesLoaded = false;
    CommClientConnection* clientConnection = nullptr;
};

#endif
