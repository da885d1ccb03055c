#ifndef gui_wyxpoker_h_included
#define gui_wyxpoker_h_included

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/blocklist.h"
#include "gui/clicktolaunch.h"
#include "gui/climsgidorstring.h"
#include "gui/dialogparent.h"
#include "gui/lobbylistitems.h"
#include "gui/phonecountrytable.h"
#include "gui/userinfoupdate.h"
#include "plib/encinifile.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;
class Dialog;
class HtmlDialogCreateParam;
class HtmlDialogEngine;
class HtmlSignalInterface;
class HtmlSignalMessage;
class GoogleAnalyticsConnection;
class I18nPString;
class LobbyModule;
class SimpleDialog;
class SimpleSignalEngine;
class Table;
class MainTransport;
class Timer;
struct _CommMsg;
namespace platform
{
class SingleInstance;
}
struct MsgBoxOpt;
struct MsgBoxOptions;
struct UserOptionRow;
enum class ConnectionCredentials : uint32_t;

// The categories of the template server's error texts; only 1 is the client's own.
enum eTemplateCacheMessageCategory : uint32_t
{
    eTemplateCacheMessageCategoryDefault = 1,
};

// The one application object of the client: folders and the process log, the settings files, the
// user options, the reports and the registry of open dialogs, the lobby module. Reached through
// AppModule::instance; main thread only.
class AppModule
{
public:
    // Dialog ids this module uses.
    static constexpr int32_t userIniChangedDialogId = 4323;
    static constexpr int32_t tournRegResultDialogId = 4328;
    static constexpr int32_t functionalityBlockedDialogId = 0x8000064;
    static constexpr int32_t functionalityBlockedOtherDialogId = 4128;

    // Becomes the process-wide module.
    AppModule();
    virtual ~AppModule();
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    // PAssert ("gui/WyxPoker", 1199) when there is no module.
    static AppModule& instance();
    static AppModule* instanceOrNull();

    // Folders and the process log: 1 on success, 0 (logged) on failure.
    int Init();
    // The lobby module; PAssert (line 899) when there is none.
    static LobbyModule& getLobbyModule();
    // The platform's quit request, forwarded to the lobby module (PAssert line 688 without one).
    void requestQuit();

    // Hands a message to the module's own signal (PAssert, line 3890, before it exists).
    void postToModuleSignal(HtmlSignalMessage* message);
    // Hands a finished dialog without owner to the module's own signal, which destroys it later.
    void postOrphanDialog(Dialog* dialog);

    // Steps of the start sequence.
    void initPaths();
    void createSignalEngine();
    void createDialogEngine();
    // Reads user.ini; true when the file was damaged (and salvaged).
    bool readUserIni();
    void prepareOptionDefaults();
    void loadUserOptions();
    // Creates and starts the lobby module; its answer.
    bool startLobbyModule();

    // Log-in data. Passwords and PINs are held encoded under the user name (gui/wyxpoker_auth.cpp)
    // and decoded only when a guard asks for them.
    struct AuthCredentials
    {
        PString userName;
        PString password; // wiped when the record goes
        bool storePassword = true;
        ~AuthCredentials();
    };
    // The factory given to every authenticated lobby connection: it delegates to the password
    // factory (password mode) or to the log-in server's AES factory (token mode).
    class CommClientUniformGuardFactory;
    // The module's "PPWDSID" factory, bound to TLS links only.
    class ClientPasswordGuardFactory;
    static constexpr uint32_t logInFlagToken = 1u << 26;
    static constexpr uint32_t logInFlagPin = 1u << 29;
    static constexpr uint64_t userFlagNameNotRemembered = 1ull << 36;

    // The guards' auth callback: the user name, the decoded password and PIN (empty when none) and a
    // copy of the instance parameters; PAssert without user name or when the password does not decode.
    virtual void getAuthData(PString& user, PString& password, PString& pin, CommMsgBody& extra);
    void setAuth(const AuthCredentials& credentials);
    void setAuthCredentials(const AuthCredentials& credentials);
    void useAuth();
    // dateOfBirth: bits 0-15 year, 16-23 month, 24-31 day.
    void useAuthWithDateOfBirth(uint32_t dateOfBirth);
    void setAuthUserName(const char* name, const char* ignored);
    void setAuthPassword(const char* password);
    void setAuthPin(const char* pin);
    bool matchesStoredPassword(const char* password);
    void getStoredCredentials(AuthCredentials& out);
    void confirmAuth(const class Observable* connection, uint32_t level, bool flag);
    void clearAuth(const class Observable* connection, int32_t code);
    void notifyAuthChanged(const class Observable* connection, int32_t code);
    void setTokenLogIn(bool on, const CommMsgBody* body);
    void setPinLogIn(bool on);
    void setInstanceModeFlag(bool on);
    void replayFixUserName();
    // Token mode (the log-in server of the two-factor log-in).
    void setRsaAuth(HtmlSignalInterface& signal, uint32_t requestId, const AuthCredentials& credentials);
    void useRsaAuth(HtmlSignalInterface& signal, uint32_t requestId);
    void reuseRsaAuth(HtmlSignalInterface& signal, uint32_t requestId);
    void setRsaUserName(HtmlSignalInterface& signal, uint32_t requestId, const char* name, const char* ignored);
    void setRsaPassCode(HtmlSignalInterface& signal, uint32_t requestId, const char* text1, const char* text2);
    void setRsaOneTimePass(HtmlSignalInterface& signal, uint32_t requestId, const char* text1, const char* text2);
    void setRsaLimited(HtmlSignalInterface& signal, uint32_t requestId);
    void rqRsaOneTimePass();
    void connectAuthServer(HtmlSignalInterface& signal, uint32_t requestId);
    // out = the secret and the user name enciphered for this machine, two characters '0'..'?' a byte.
    void encodeCredential(PString& out, const char* secret);
    // out = the secret of a text encoded under userName; empty (wiped) when it does not decode or
    // does not belong to that user; an empty text leaves out unchanged.
    void decodeCredential(PString& out, const char* text, const char* userName);
    // "tmp" first, in any letter case.
    static bool isTemporaryPassword(const char* password);
    const PString& getUserName() const { return userName; }
    int32_t getAuthLevel() const { return authLevel; }
    uint32_t getLogInFlags() const { return logInFlags; }
    uint64_t getUserFlags() const { return userFlags; }
    void setUserFlags(uint64_t flags) { userFlags = flags; }
    bool getInstanceModeFlag() const { return instanceModeBytes[0] != 0; }
    static uint32_t getDateOfBirth() { return dateOfBirth; }
    bool isPasswordMode() const;
    class CommClientGuardFactory& getUniformGuardFactory();
    ClientPasswordGuardFactory& getPasswordGuardFactory();
    class AuthServerConnection& getAuthServerConnection();
    // The body sent with every password log-in (composed by _composeInstanceParam).
    const CommMsgBody& getInstanceParam() const;
    // out = the kept hand record with the player's name replaced; PError when it does not parse.
    static void rewriteHandRecordName(const CommMsgBody& record, CommMsgBody& out, const char* name);

    // Connection set-up: the server lists and options in the routing table and the client thread manager.
    void setupConnections();
    // What setupConnections hands on, built from the settings files.
    void buildConnectionSetup(struct ConnectionSetup& setup);
    class CommRoutingTable& getRoutingTable();
    // The client thread manager of the "wyxssl0://" links; null before _createSimpleThreadManager.
    class CommClientThreadManagerSSL* getClientThreadManager();
    // Makes the client thread manager on the routing table, replacing any earlier one.
    void _createSimpleThreadManager();
    // The connection-pool holder on the main thread's transport (not owned; outlives the holder),
    // replacing any earlier one.
    class _CommClientProcessor& createConnectionPoolHolder(class _CommInterface& transport);
    class _CommClientProcessor* getConnectionPoolHolder();
    // Takes the log-in server connection out of its pool and deletes the holder; call it while the
    // transport still exists.
    void destroyConnectionPoolHolder();
    // The holder's connection pool; PAssert without one.
    class _CommClientConnectionPool& getConnectionPool();
    // Every connection pool of the application (the module's and the table windows').
    std::vector<class _CommClientConnectionPool*>& getConnectionPools();
    bool isRoutingTableStarted() const { return routingTableStarted; }

    // Client features (gui/wyxpoker_features.cpp): two 64-bit sets, each (the stored on-mask OR the
    // application ini's forced-on mask) AND NOT its forced-off mask. The forced masks are read at the
    // first query and kept for the life of the process.
    uint64_t getClientFeatures();
    uint64_t getClientFeatures2();
    // False for mask 0; otherwise whether every bit of the mask is in the set.
    bool isClientFeatureOn(uint64_t mask);
    bool isClientFeature2On(uint64_t mask);
    bool isSocialLogInOn();
    bool isLinkCodeOn();
    bool isCodeEntryOn();
    bool isTopVipLevel500();
    bool isVipIconOn();
    bool isClientFeatureBit10();
    bool isAlternativeVerificationOn();
    bool isWebContactSupportOn();
    bool isClientFeatureBit18Usable();
    bool isEmailLogInOn();
    bool isClientFeatureBit26();
    bool hasIceTitle();
    bool isSportsLimitOn();
    bool isSportsMenuOn();
    bool isLeaderBoardsOn();
    // The client settings' help-support-portal mode: 0 no help portal; 1 the portal; 2, 3, 4 the
    // portal without the contact-support entry.
    int32_t getHelpPortalMode();
    // As isHelpSupportPortal and isPlainHelpSupportPortal.
    bool isHelpPortalOn();
    bool isHelpContactSupportOn();
    // PAssert without a lobby module.
    bool isPupilModeOn();
    // The answer of the server's user targeting list (AppFeatureVisibility's user rules): 1 applies,
    // 0 or -1 does not, def for a list the server did not send.
    virtual int32_t evaluateUserRule(const char* listName, int32_t def);
    // "0" for 0 (always written), else the decimal value unless the stored number equals it; the
    // number stored before.
    uint64_t setUserIniUInt64(const char* section, const char* key, uint64_t value);

    // Accessors (gui/wyxpoker_accessors.cpp). The server directory answers the lobby module's
    // texts ("" while unknown); a known test is true when both texts are set. Each asserts without a
    // lobby module.
    const char* getCashierServer();
    const char* getCashierObject();
    bool hasCashierServer();
    const char* getFileServer();
    const char* getVipStoreServer();
    const char* getVipStoreObject();
    const char* getHomeGamesServer();
    const char* getHomeGamesObject();
    const char* getRegulatorServer();
    const char* getRegulatorObject();
    const char* getReporterServer();
    const char* getReporterObject();
    const char* getTemplateServer();
    const char* getTemplateObject();
    const char* getWebTokenServer();
    const char* getWebTokenObject();
    const char* getAuxLobbyServer();
    const char* getAuxLobbyObject();
    const char* getMiniGameAddress();
    const char* getMiniGameObject();
    bool hasMiniGameAddress();
    const char* getRewardsChestServer();
    const char* getRewardsChestObject();
    bool hasRewardsChestServer();
    const char* getPublicationServer();
    const char* getPublicationObject();
    bool hasPublicationServer();
    const char* getAuthServer();
    const char* getAuthObject();
    bool hasAuthServer();
    const char* getRloTourneyServer();
    const char* getRloTourneyObject();
    bool hasRloTourneyServer();
    const char* getSitGoStarterServer();
    const char* getSitGoStarterObject();
    bool hasSitGoStarterServer();
    const char* getGameStarterServer();
    const char* getGameStarterObject();
    // Appends "icecontext=" and the product of the kind (1 and 4 casino, 2 sports, 3 dfs,
    // 5 social-casino, any other poker), then "&statusFilter=" and the filter when one is given.
    static void iceContextParam(PString& out, uint32_t productKind, const char* statusFilter);
    // migration-object-instance of section Update of the application ini; null when not set.
    const char* getMigrationObjectInstance();
    // Whether the chat input takes pasted text.
    bool isChatPasteAllowed() const;
    void setAccountFlags64(uint64_t flags) { accountFlags64 = flags; }
    // The lobby's Ice value; 0 without a lobby module.
    uint32_t getLobbyIceValue();
    // The image id of the user name in the lobby's player-image list; 0 when unknown.
    uint32_t getPlayerImageId(const char* userName);
    // Forwarders to the lobby module.
    void shareOnSocialNetwork(const DialogParentReference& parent, int32_t kind, const char* network);
    void openContactSupport(const char* category, const char* subcategory);
    void openContactSupportFor(const char* category);
    void handleLogInRefusal3848(class CommClientConnection* connection, const DialogParentReference& parent,
                                bool flag);
    // Messages 597 (the code) and 599 of the lobby's client connection; PAssert without one.
    void sendInstallValidationCode(uint32_t code);
    void requestInstallValidationCode();
    // The lobby's time changed: kept with the local tick count; the lobby module's signal gets code
    // 10, each registered signal code 7.
    void setLobbyTime(const struct CommSrvTime& serverTime, int32_t offset);
    void getLobbyServerTime(struct CommSrvTime& out) const;
    int32_t getLobbyTimeOffset() const { return lobbyTimeOffset; }
    uint32_t getLobbyTimeTicks() const { return lobbyTimeTicks; }
    // The signals told of lobby time changes (not owned; remove before they go).
    void registerSignal(HtmlSignalInterface* signal);
    void unregisterSignal(HtmlSignalInterface* signal);
    void setDataMiningSettings(uint32_t first, uint32_t second);
    uint32_t getDataMiningSetting(int index) const { return dataMiningSettings[index & 1]; }
    // True when the first character of the entry "INSTALL" has none of the mask's bits, or the entry
    // is absent or empty.
    static bool installFlagClear(const std::vector<PNameValue>& systemInfo, uint8_t mask);
    static uint32_t getCountryCount();

    // A modal state began (true) or the last one ended (false), as ModalStateGuard counts them: the
    // flag goes to the lobby window, which dims itself while one is active.
    virtual void setModalState(bool active);

    // The first live dialog with that id under the parent comes to the front: true. False when there
    // is none, which tells the caller to create it.
    bool activateDialog(const DialogParentReference& parent, int32_t dialogId);
    // Brings the dialog to the front; false for none.
    static bool bringDialogForward(Dialog* dialog);
    // The lobby shows the link code of a social-network account.
    void showViewLinkCode(uint32_t value);

    // The hand-history store (gui/wyxpoker_history.cpp; the records in gui/localhistoryitem.h). A
    // hand delivered with the delay flag waits pending for later lines; every hand is stored once,
    // into the stored set (at most maxStoredHands, smallest hand ids evicted first) and, with
    // SaveMyHands, appended to the day's file of the user's hand-history folder. Main thread only.
    struct LocalHistoryItem;
    struct LocalHistoryItemEx;
    static constexpr size_t maxStoredHands = 1000;
    static constexpr uint32_t historyFlushDelayMs = 10000;
    static constexpr uint32_t historyHoldMs = 8999; // a pending hand older than this is stored
    static constexpr uint32_t historyCleanerPeriod = 1000; // stores between two folder cleanings
    // Creates or updates the pending hand of hand.handId. Without the delay flag, or for a hand
    // already pending, the lines are exchanged with the item's (the caller gets the old ones back)
    // and the hand is stored at once; a new held hand appends them and waits.
    void addHistoryItem(const LocalHistoryItem& hand, std::vector<PString>& lines, bool delay);
    // Stores the pending hand at index (PAssert when there is none).
    void storeHistoryItem(size_t index);
    size_t countPendingHistoryItems() const;
    size_t countStoredHands() const;
    // Null when the hand is not stored (evicted, never stored, or still pending).
    const LocalHistoryItemEx* findStoredHand(uint64_t handId) const;
    // The window of subsystem 43 while it exists (not owned; null when it goes).
    void setInstantHandHistoryWindow(class InstantHandHistoryWindow* window);
    // The user's own cards of the running hands, for the hand formatter and the replayer.
    static constexpr int32_t maxMyCards = 7;
    struct MyCard
    {
        uint32_t card = 0;
        bool isPublic = false;
    };
    struct MyCardsRecord
    {
        int32_t count = 0;
        uint64_t handId = 0;
        MyCard cards[maxMyCards];
        std::vector<PBlock> data; // the table's further data of the hand
    };
    // Nothing for a count of 0 or below; else the hand's records are replaced by one with the first
    // (at most 7) cards and no data.
    void storeMyCards(int32_t count, const MyCard* cards, uint64_t handId);
    MyCardsRecord* findMyCards(uint64_t handId);
    // Exchanges data with the record's (nothing without a record).
    void swapMyCardsData(std::vector<PBlock>& data, uint64_t handId);
    void dropMyCards(uint64_t handId);
    // HHLocale / TSLocale of VizuOption when it names a client language, else the current locale.
    uint32_t getHandHistoryLocale();
    uint32_t getTournSummaryLocale();
    // An invalid locale removes the option; a valid one is written when it changes the value read.
    void setHandHistoryLocale(uint32_t locale);
    void setTournSummaryLocale(uint32_t locale);
    // Starts a ClearHistoryFolderThread over the folder (with its trailing "/") with the lobby time;
    // the thread deletes itself.
    virtual void startHistoryFolderCleaner(const PString& folder, int32_t days, const char* prefix);

    // Folders (each with its trailing "/").
    const PString& getResourcesPath() const { return resourcesPath; }
    const PString& getUserDataPath() const { return userDataPath; }
    const PString& getLogPath() const { return logPath; }
    const PString& getImageCachePath() const { return imageCachePath; }
    const PString& getUserIniPath() const { return userIniPath; }
    const PString& getAppIniPath() const { return appIniPath; }
    const PString& getFeatureIniPath() const { return featureIniPath; }
    const PString& getNotesPath() const { return notesPath; }
    const PString& getHandHistoryPath() const { return handHistoryPath; }
    const PString& getTournSummaryPath() const { return tournSummaryPath; }

    // user.ini readers (the in-memory table).
    EncIniFile::Section* findUserIniSection(const char* section);
    EncIniFile::Section* getUserIniSection(const char* section, bool create);
    PString getUserIniString(const char* section, const char* key, const char* def);
    int32_t getUserIniInt(const char* section, const char* key, int32_t def);
    int64_t getUserIniInt64(const char* section, const char* key, int64_t def);
    int32_t getVizuOptionInt(const char* key, int32_t def);
    PString getVizuOptionString(const char* key, const char* def);
    bool hasVizuOption(const char* key);
    bool readUserProfileBlock(const char* section, const char* key, CommMsgBody& body);
    bool userProfileBlock(const char* section, const char* key, PBlock& out);
    // The block read as a list of localised texts; false (logged) when it does not parse.
    bool userProfileValue(const char* section, const char* key, I18nPString& list);
    PString getAppIniString(const char* section, const char* key, const char* def);
    int32_t getAppIniInt(const char* section, const char* key, int32_t def);
    PString getAppDomain();
    int32_t getDontShowDialog(const char* name, int32_t def);

    // user.ini writers; each writes the file when allowed.
    void setUserIniString(const char* section, const char* key, const char* value);
    int32_t setUserIniInt(const char* section, const char* key, int32_t value);
    void setVizuOptionInt(const char* key, int32_t value);
    void setVizuOptionString(const char* key, const char* value);
    void setDontShowDialog(const char* name, int32_t value);
    // Removes the remembered answer, or with null every one.
    void clearDontShowDialog(const char* name);
    void writeUserProfileBlock(const char* section, const char* key, const void* data, size_t length);
    void writeUserProfileBlockFromBody(const char* section, const char* key, const CommMsgBody& body);
    void updateUserProfile();
    // The answer of the outside-change prompt: 1 saves, anything else keeps the outside version.
    void onUserIniChangedAnswer(int32_t answer);
    void migrateUpdateOptions();
    // The update manager's count of installed or selected packages stands in here until it exists.
    virtual bool isPackageInstalledOrSelected(const char* name);

    // The user options as read by loadUserOptions (0 for a key not read).
    int32_t getUserOption(const char* key) const;
    const PString& getUserTextOption(const char* key) const;
    int32_t getTextSize() const { return getUserOption("TextSize"); }
    // The privileges word W5 (bit 7 the tester, bit 27 the test cashier).
    uint32_t getAccountFlags() const { return accountFlags; }
    void setAccountFlags(uint32_t flags) { accountFlags = flags; }
    // The third privileges word W7, the mail flags (contact preferences, sports exclusion).
    uint64_t getMailFlags() const { return mailFlags; }
    void setMailFlags(uint64_t flags) { mailFlags = flags; }
    uint32_t getAutoRebuyThreshold(int index) const { return autoRebuyThreshold[index & 1]; }
    uint32_t getAutoRebuy(int index) const { return autoRebuy[index & 1]; }
    const int32_t* getBetSliderShortcuts() const { return betSliderShortcuts; }
    const int32_t* getSeatPref() const { return seatPref; }
    uint64_t getClientFeatureOn() const { return clientFeatureOn; }
    uint64_t getClientFeature2On() const { return clientFeature2On; }
    bool wasUserIniPresent() const { return userIniExisted; }
    // The start sequence: 1 started; 0 failed, errorText then holding the user's message when one is
    // known; -1 and -2 stop without a message. Called once, after Init.
    int Start(PString& errorText, const char* startUrl);
    // Rebuilds the instance-parameter body sent with every password log-in; the new-installation flag.
    bool _composeInstanceParam();
    // Debug/Ver of the app ini when set, else the version number.
    uint32_t getClientVersion();
    uint32_t getVersionNumber() const { return versionNumber; }
    const PString& getVersionText() const { return versionText; }
    bool isAutomatedTest() const { return automatedTest; }
    bool areOptionsLoaded() const { return optionsLoaded; }
    // The CPU tracer's period in milliseconds; 0 when none runs.
    uint32_t getCpuTracerPeriod() const { return cpuTracerPeriod; }
    // The desktop steps of the start sequence.
    char logSystemInfo(uint32_t& number, PString& text);
    void mergeHelpIni(EncIniFile& app, const EncIniFile& help);
    // False when another copy runs (it got this copy's start link); skip: more copies are allowed.
    bool checkSingleInstance(bool skip);
    bool applyStartDefaults();
    // Always true; message: the text for a too small screen.
    bool checkScreenSize(PString& message);
    void logMemoryStatus();
    // A start link another copy of the client handed over (main thread).
    void onLinkHandedOver(const PString& link);

    // Pool waiting entries (gui/wyxpoker_pools.cpp), kept in step by the lobby connection; the lobby
    // hears each change through its waiting-list notice (codes 0, 4, 5 and 6).
    struct PoolWaitingEntry;
    // Exchanges the whole list with entries (which then holds the old one); code 0.
    void setPoolWaiting(std::vector<PoolWaitingEntry>& entries);
    // The entry of a known pool id is overwritten without a notice (the caller redraws the lobby's
    // list); an entry of a new pool id is appended, code 4.
    void updatePoolWaitingEntry(const PoolWaitingEntry& entry);
    // Removes the first entry of the pool; code 5 also when there was none.
    void removePoolWaitingEntry(uint32_t poolId);
    // Code 6.
    void clearPoolWaiting();

    // Web commands (gui/wyxpoker_webcommands.cpp): handlers of the click-to-launch table, each
    // answering 1. Those that need the lobby module assert without one.
    int32_t onAwardStatus(const char* text);
    int32_t onVipStore(const char* text);
    int32_t onDepositAfterRealMoneyForm(const char* text);
    int32_t onCloseRealMoneyForm(const char* text);
    int32_t onReconnectClose(const char* text);
    // Only "realmoney" does something: the open real-money form comes forward, else it is started.
    int32_t onWebForm(const char* begin, const char* end);
    int32_t onCloseWebForm(const char* begin, const char* end);
    int32_t onExitClient(const char* text);
    static constexpr int32_t realMoneyFormDialogId = 4241;
    static constexpr int32_t realMoneyFormOtherDialogId = 4242;
    static constexpr int32_t loyaltyStoreDialogId = 0x8000009;
    // Set by "deposit-after-rmf"; the account and cashier dialogs test it.
    static bool realMoneyFormCompleted;
    // Forwarders to the lobby module, its cashier connection and its home-games manager; each
    // asserts (PAssert "gui/WyxPoker.cpp", 899) without a lobby module.
    void postExitRequest();
    void getUserLimit(int32_t number, int32_t value);
    void startUpdateRealMoneyAccount(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                     int32_t number, int32_t dialogId, uint32_t triggerPoint);
    LobbyModule& clearRealMoneyFormMark();
    void setTableStarterJoined(uint64_t starterId, bool join, uint32_t value, const PString& data);
    void seatFinderCheckChips(uint32_t value, const char* text);
    bool hasPromoImage();
    void getPromoImageTitle(PString& out);
    void openChangePromoImage();
    // Appends the Ice title of the current locale; the whole text.
    const char* getIceTitle(PString& out);
    // Appends the Ice title of the current locale decoded as one line: carriage returns dropped,
    // line feeds turned into spaces.
    class ustring& getIceTitleLine(class ustring& out);
    DialogParentReference getLobbyParent();
    bool isUserFlag36Set() const { return (userFlags & userFlagNameNotRemembered) != 0; }
    void findTournamentRequestURL(uint32_t tournamentId);
    void shareHomeClubTable(const DialogParentReference& parent, uint32_t clubId, uint64_t tableId);
    void shareHomeClubTourn(const DialogParentReference& parent, uint32_t clubId, uint32_t tournamentId);
    void showHomeGamesShare(const DialogParentReference& parent, const char* object, const char* text);
    bool isHomeGamesFlagSet();

    // The log archive (gui/wyxpoker_logarchive.cpp): (file path, name in the archive) of the log
    // folder's logs, in their order, and then of user.ini; files that do not exist are listed too.
    void collectLogFiles(std::vector<std::pair<PString, PString>>& out);
    // Packs the listed files that open into a new ZIP archive at path (deflated, level 9), user.ini
    // without its encoded password. A target that cannot be created is logged and nothing is
    // written; ZIP errors throw PInternalError.
    void writeLogArchive(const PString& path);

    // Service rows on the road of a log-in (gui/wyxpoker_authgate.cpp). Each checks the lobby module
    // (PAssert without it); a row whose target comes with a later part of the lobby logs once
    // "<name> not available" and does nothing more.
    void onForeignAuthConnection(class AuthClientConnectionImpl& connection);
    void setLobbyAuthAndConnect(const AuthCredentials& credentials);
    // The player's country and state; "--" or an empty country means none.
    void setUserCountryAndState(const char* country, const char* state);
    // The lobby's completion of the account state after the reply msgId (7101).
    void onAccountStateReady(uint32_t msgId);
    void openMigrationForm(uint32_t siteFlag);
    // Nothing starts while this client is older than minClientVersion (the older-version notice shows).
    void setMigrationSite(uint32_t site, uint32_t minClientVersion);
    bool isMigrationStep(int32_t step, bool value);
    // For the reference, or for the lobby's parent when it is dead (the reference is updated).
    void tryCreateNewAccount(DialogParentReference& parent);
    void openForgotPassword(const DialogParentReference& parent, const char* userName);
    void openSocialPasswordReset(const DialogParentReference& parent);
    // Logs "<operation> not available" once per process.
    void logNotAvailableOnce(const char* operation);
    // True while lobby is the module's lobby module.
    bool isLobbyModule(const LobbyModule* lobby) const { return lobby && lobbyModule.get() == lobby; }

    // Reports to the reporting server (gui/wyxpoker_reporter.cpp), through the lobby module's
    // connections; each takes the body over. 1112 and 1114 go under the lobby's parent while
    // someone is logged in.
    void postReporterMessage1112(CommMsgBody& body);
    void postReporterMessage1114(CommMsgBody& body);
    void postReporterNullMessage(uint32_t messageId, CommMsgBody& body);
    // The brand-caption warning box with the text, without parent; deleted when it can't open.
    static constexpr int32_t brandMessageDialogId = 4251;
    void showBrandMessage(const char* text);

    // The registered-tournament queue (gui/tournregisterqueue.h), made and destroyed with the module.
    class TournRegisterQueue;
    TournRegisterQueue& getTournRegisterQueue() { return *tournRegisterQueue; }
    // The last lobby time update in seconds on the lobby server's clock; all ones before the first.
    uint32_t getLobbyTimeSeconds() const;
    static constexpr uint32_t noLobbyTime = UINT32_MAX;

    // Earn-play-money video offers and the play-money purchase (gui/wyxpoker_epm.cpp). Each asserts
    // without a lobby module; the cashier's, the lobby's and the browser's steps log once
    // "<name> not available" until they exist.
    static constexpr int32_t earnPlayMoneyOfferDialogId = 0x8000068;
    // The cashier's offer information; null while there is none (then no offer exists).
    virtual void getEarnPlayMoneyInfo(const struct EarnPlayMoneyInfo*& out);
    // The rule list "video-ads" (on when unknown) answers 1 and an offer exists.
    bool isEarnPlayMoneyAvailable();
    // The offer box (dialog earnPlayMoneyOfferDialogId, OK answers 1) on the lobby's signal.
    void offerEarnPlayMoney();
    // The cashier's viewing request with the trigger kind (ePlayMoneyAdTriggerType).
    virtual void lobbyParentRequest(const DialogParentReference& parent, int32_t trigger, uint64_t value);
    // The cashier's end of a viewing with the watch result (ePlayMoneyAdWatchResult).
    virtual void finishEarnPlayMoney(const DialogParentReference& parent, int32_t watchResult);
    // The server started a viewing: its page opens in the client's browser.
    void openEarnPlayMoneyPage(uint64_t viewingId, uint64_t cents);
    // The page's verdict of the command "epm" ("<viewing id>/<result>[/...]"); a verdict that does
    // not parse does nothing. Always 1.
    int32_t onEarnPlayMoneyResult(const char* begin, const char* end);
    void showNoVideosBox(const DialogParentReference& parent);
    // True when the lobby first moves the account to another regulated site for the action.
    virtual bool trySiteOffer(const DialogParentReference& parent, int32_t actionKind, bool flag);
    void offerPlayMoneyPurchase(const DialogParentReference& parent);
    // Opens the address in the client's browser.
    virtual void openBrowser(const char* url);

    // The settings files beside user.ini (read by the start sequence).
    EncIniFile& appIniTable() { return appIni; }
    EncIniFile& featureIniTable() { return featureIni; }
    const PString& getCaption() const { return caption; }
    void setCaption(const char* text) { caption.assign(text); }
    // The one-character marker the platform layer gives (a space until then).
    char getMarker() const { return marker; }
    void setMarker(char value) { marker = value; }

    // Support routines and the fair-play hook (gui/wyxpoker_support.cpp).
    // Hands the message to the module's signal, whose main loop deletes it and the object it carries;
    // a message the signal does not take is deleted at once. PAssert without a module or signal.
    static void postAsyncDelete(class AsyncDeleteSignalMessage* message);
    // Hands the value to the fair-play component, when there is one (it passes it to the bot
    // detector as event 99).
    void notifyDefender(uint32_t value);
    struct FairPlayComponentDeleter
    {
        void operator()(class FairPlayComponent* component) const;
    };
    // The started fair-play component replaces (and destroys) the one before.
    void replaceFairPlayComponent(std::unique_ptr<FairPlayComponent, FairPlayComponentDeleter> component);
    // [Debug] BrowserConsole of user.ini, by default that of the application ini, else 0; read once.
    bool isBrowserConsoleOn();

    // The user's status record: VIP level and loyalty-point counters, 0 until the lobby fills it.
    struct UserStatusRecord
    {
        uint32_t vipLevel = 0;
        uint32_t counterD = 0;
        uint32_t counterLt = 0;
        uint64_t counterM = 0; // hundredths
        uint64_t counterY = 0; // hundredths
    };
    const UserStatusRecord& getUserStatus() const { return userStatus; }
    void setUserStatus(const UserStatusRecord& status) { userStatus = status; }
    // The third and fourth flag words W3 and W4 of the log-in data (W5 is getAccountFlags, W6
    // getAccountFlags64, W7 getMailFlags).
    uint32_t getAccountWord3() const { return accountWord3; }
    void setAccountWord3(uint32_t word) { accountWord3 = word; }
    uint64_t getAccountWord4() const { return accountWord4; }
    void setAccountWord4(uint64_t word) { accountWord4 = word; }

    // Country and user-name visibility rules (gui/wyxpoker_phonefeatures.cpp,
    // gui/wyxpoker_itemvisibility.cpp).
    // The phone-feature table of the lobby's log-in reply (see PhoneCountryTable::read).
    void readPhoneCountryTable(CommMsgParser& parser) { phoneCountries.read(parser); }
    const PhoneCountryTable& getPhoneCountryTable() const { return phoneCountries; }
    bool isNameAllowedInCountry(const char* name, const char* country) const;
    // For the logged-in user name and the user's country; false when not logged in.
    bool isPhoneFeatureOn() const;
    // Also false in the limited log-in state (3); else the name test together with one of the log-in
    // reply's second account flag, W2 bit 30 or W3 bit 0.
    bool isPhoneLoginOptionOn() const;
    // The two account flags of the lobby's log-in reply; false until it sets them.
    bool getLogInReplyFlag1() const { return logInReplyFlags[0]; }
    bool getLogInReplyFlag2() const { return logInReplyFlags[1]; }
    void setLogInReplyFlags(bool first, bool second) { logInReplyFlags[0] = first, logInReplyFlags[1] = second; }
    // Lobby rows: published rows only; while the second client-feature set has bit 13, table rows
    // only when marked (or with override); then, with filter and the row's option
    // ("HideCrRingGames", "HideCrTourn") on, the country rule.
    bool isTableItemVisible(const TableListItem& item, bool filter, bool override);
    bool isPoolItemVisible(const VezovListItem& item, bool filter);
    bool isTournItemVisible(const TournListItem& item, bool filter);
    static bool isItemPublished(const LobbyListItemRestriction& item);
    static bool isItemMarkedSpecial(const LobbyListItemRestriction& item);
    // Launch links and table links.
    // A click-to-launch link (the launch argument, a second copy's, a URL event, or one the lobby
    // takes back): run at once when it may, else kept in pendingStartUrls for the lobby.
    void processStartUrl(const char* url);
    // Runs a click-to-launch command text; source 1 when it comes from the launch link (only the
    // external commands run), 0 otherwise. 1 handled (the lobby comes forward), -1 handled, 0 not
    // handled; -1 for an empty text.
    int32_t processClickToLaunch(const char* text, int32_t source);
    // The command's entry of deepLinkCommandTable (logged when found), or null.
    static const ClickToLaunchCommand* findClickToLaunchCommand(const char* name);
    // The links waiting for the lobby, in text order: it passes each to processStartUrl and erases it.
    std::set<PString>& getPendingStartUrls() { return pendingStartUrls; }
    // The server object name of a table address made the encoded form of name, or with a null name
    // of the rest of a "table." object name (any other object name stays as it is).
    void composeTableLink(PString& serverObject, const char* name);
    // The server object name "vezov." + text; with a null text an object name "vezov." + rest is
    // set again to that (any other stays).
    void composeVezovLink(PString& serverObject, const char* text);

    // The unauthenticated regulator's requests (gui/wyxpoker_regulator.cpp), handed to the lobby's
    // RegulatorNullConnection; PAssert without a lobby module. The connection-taking ones use the
    // lobby's parent.
    void recoverPin(const DialogParentReference& parent);
    void getChallengeQuestions(HtmlSignalInterface& signal, const DialogParentReference& parent, const char* userId,
                               int32_t dialogId, int32_t popupType);
    void clearStrongAuth(HtmlSignalInterface& signal, class AuthClientConnectionImpl& conn, const char* userId,
                         const char* answer1, const char* answer2, const char* extra);
    void getAvailableRevalidationMethods(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                         const char* userId, int32_t dlgType);
    void revalidateAccount(HtmlSignalInterface& signal, AuthClientConnectionImpl& conn, const char* userId,
                           int32_t method, const char* text1, const char* text2);
    void revalidateAccountSendSMS(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                  const char* userId);
    void revalidateAccountGetLastUsedCards(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                           const char* userId);
    void revalidateAccountCancelled(HtmlSignalInterface& signal, const DialogParentReference& parent,
                                    const char* userId);
    // Moves the account to another regulated site through the lobby's null connection; until that
    // connection exists logs "updateToLicense not available: %u" once.
    void updateToLicense(const DialogParentReference& parent, uint32_t site);
    // Lets the lobby's authenticated connection connect (force: at once); until it exists logs
    // "connectLobbyIfLoggedIn not available: %d" once.
    void connectLobbyIfLoggedIn(bool force);
    // A box whose text is the section of the help template, titled caption or the application
    // caption (gui/wyxpoker_help.cpp).
    void reportHelpSection(const char* section, const CliMsgIdOrString& caption, const DialogParentReference& parent,
                           int32_t kind, int32_t dialogId);
    void reportHelpSectionWithAppCaption(const char* section, const DialogParentReference& parent, int32_t kind,
                                         int32_t dialogId);

    // The section of "fw.ini" whose texts explain a failed connection; empty: the plain message.
    const PString& getConnectionHelpSection() const { return connectionHelpSection; }
    void setConnectionHelpSection(const char* name) { connectionHelpSection.assign(name); }
    // The country rule over a sorted country list: a user without a country, or an empty list,
    // passes; otherwise (the country found, ASCII case ignored, also while searching) XOR deny.
    static bool passesCountryRule(const char* country, const std::vector<PString>& sortedCountries, bool deny);
    // The rule for the current user's country.
    bool isCountryAllowed(const std::vector<PString>& sortedCountries, bool deny);
    // URL helpers' inputs (gui/wyxpoker_urls.cpp).
    // The redirector prefix list (gui/uriparserimpl.h).
    struct RedirectorPrefix& getRedirectorPrefix() { return *redirectorPrefix; }
    // When the list is empty: built (kind 0) from Connect/Redirector of the application ini, else
    // from App/Domain.
    void fillRedirectorList();
    // The user's country code: the lobby's, else User/Country of user.ini; empty when unknown.
    PString getCurrentCountry();
    // The country of the client's IP address, "--" while unknown.
    const PString& getIpCountry() const { return ipCountry; }
    void setIpCountry(const char* country) { ipCountry.assign(country ? country : "--"); }
    // The targets a deep link asked to migrate or create an account for; 0: none.
    uint32_t getPendingMigrationTarget() const { return pendingMigrationTarget; }
    void setPendingMigrationTarget(uint32_t site) { pendingMigrationTarget = site; }
    uint32_t getPendingCreateAccountTarget() const { return pendingCreateAccountTarget; }
    void setPendingCreateAccountTarget(uint32_t site) { pendingCreateAccountTarget = site; }
    // The code of the user's time zone (the TimeZone option, by default the machine's).
    uint16_t getTimeZoneCode();

    // Deep links and internal links (gui/wyxpoker_links.cpp). The scheme mask: 4 the local scheme
    // ("local://" or "://"), 2 "kestrunebe://", 1 any scheme beginning with "kestrune".
    static constexpr uint32_t schemeAnyBrand = 1;
    static constexpr uint32_t schemeEdition = 2;
    static constexpr uint32_t schemeLocal = 4;
    // The text behind the client scheme, or null (also for an empty rest).
    static const char* stripInternalScheme(const char* url, uint32_t mask);
    // Runs the text behind the scheme as a click-to-launch command (restricted: only those allowed
    // from outside); false when there is none or it is no command. A positive result with front
    // brings the lobby window forward.
    bool tryInternalUrl(const char* url, bool front, uint32_t mask, bool restricted);
    // tryInternalUrl with the mask kind + 1; logs "invalid url '%s'" when it returns false.
    bool openInternalUrl(const char* url, bool front, int32_t kind, bool restricted);
    // True when the link is one of the client's (even when its action then does nothing).
    bool resolveLink(const char* link, const DialogParentReference& parent);
    // The user's default browser opens the address at once (the desktop's opener program).
    virtual void openUrl(const char* url);
    // The operations links reach in the lobby and the cashier. Each checks the lobby module (PAssert
    // without one) and, until the lobby builds it, logs once "<name> not available".
    virtual void openTablesFromLink(const std::vector<uint64_t>& tableIds);
    virtual void selectPromoImageFromLink();
    virtual void openSportsFromLink();
    virtual void requestBonusStatusFromLink();
    virtual void openVipStoreFromLink();
    virtual void findPlayerFromLink(const char* name);
    virtual void openEmbeddedPage(const char* url, const DialogParentReference& parent);
    // The rewards programme and the VIP status options (gui/wyxpoker_vip.cpp).
    // Rewards modes: 0 "NotSet", 1 "OrvelRewards"; any other "Undefined".
    static constexpr int32_t rewardsModeNotSet = 0;
    static constexpr int32_t rewardsModeOrvel = 1;
    static const char* rewardsModeName(int32_t mode);
    int32_t getRewardsMode() const { return rewardsMode; }
    // Mode 1 needs the programme allowed: refused, the mode falls back to 0. Observers hear of
    // every change.
    void setRewardsMode(int32_t mode);
    // The programme feature on and the account not excluded; logs both conditions.
    bool isRewardsProgrammeOn();
    bool isClientFeature2Bit22();
    bool isFppBundlesOn();
    bool isClientFeatureBit48();
    // The account's exclusion from the rewards programme (W4 bit 14).
    bool isRewardsAccountExcluded() const;
    // False for an excluded table (bit 4 of its flags).
    bool isRewardsBarShownAtTable(bool tableExcluded);
    class MyVipStatus& getMyVipStatus() { return *myVipStatus; }
    // percent: of the way from the current level's start to the next threshold; value: the counter
    // as held; tier: of the current level.
    void getVipProgress(int32_t& percent, uint64_t& value, int32_t& tier);
    // From the last lobby time to the end of the status period, both in the user's time zone; false
    // when the end lies in the past. days may be null.
    bool getVipStatusTimeLeft(int64_t& seconds, int64_t* days);
    bool isVipStatusExpiring();
    // Message 381 (while the lobby's client connection is up), option 35 to the server, the lobby's
    // status redraw, then the table-look notification. PAssert without a lobby module.
    void saveVipStatusOptions();
    void getVipCurrentStepText(PString& out);
    void getVipStepCountText(PString& out);
    // Blocked players and images.
    BlockList& getChatBlockList() { return chatBlockList; }
    BlockList& getChatBubbleBlockList() { return chatBubbleBlockList; }
    // The two block lists and the blocked image ids from section Block of user.ini.
    void loadBlockedImages();
    // Section Block written anew from the lists and the blocked image ids.
    void storeBlockedImages();

    // Web analytics (gui/wyxpoker_analytics.cpp).
    // Creates the measurement connection when there is none: registered with the HTTP client
    // instance, the pending hits of user.ini taken out (saved) and sent, subscribed to the
    // AnalyticsManager. With no endpoint configured nothing is created and "analytics endpoint not
    // configured" is logged once. PAssert without the connection-pool holder.
    void ensureAnalyticsConnection();
    // Nothing unless category and action are non-empty.
    void trackEvent(const char* category, const char* action, const char* label, uint32_t value, bool timing);
    // Null while no connection exists.
    GoogleAnalyticsConnection* getAnalyticsConnection() const { return analyticsConnection.get(); }
    const char* analyticsVisitId() const;
    const char* analyticsInteractionId() const;
    void clearAnalyticsInteractionId();
    const PString& getAnalyticsCookie() const { return analyticsCookie; }
    // Kept and written to user.ini ("Vizu"/"GACookie").
    void setAnalyticsCookie(const char* cookie);
    // The start's views: "kr7-installed" on a new installation, else "kr7-test-return" while the
    // landing-screen test runs; "/Update" for an update check result of 6 or more.
    void trackStartViews(bool newInstall, int32_t updateResult);
    void deleteAnalyticsConnection();
    struct AnalyticsConnectionDeleter
    {
        void operator()(GoogleAnalyticsConnection* connection) const;
    };

    // Option accessors (gui/wyxpoker_optionaccessors.cpp). Numbers follow user.ini's number rule.
    // 64-bit option: "VizuOption" over "Options"; the default when neither holds a non-empty value.
    uint64_t getVizuOption64(const char* name, uint64_t def);
    // setUserIniUInt64 on "VizuOption"; the number stored before.
    uint64_t setVizuOption64(const char* name, uint64_t value);
    // Appends the option's block to the body, "VizuOption" first, then "Options"; false when neither
    // holds it.
    bool getVizuOptionBlock(const char* name, CommMsgBody& body);
    void setVizuOptionBlock(const char* name, const PBlock& bytes);
    // Tab filters: "VizuTabFilter" over "Filter"; written to "VizuTabFilter".
    int32_t getTabFilter(const char* name, int32_t def);
    uint64_t getTabFilter64(const char* name, uint64_t def);
    void setTabFilter(const char* name, int32_t value);
    uint64_t setTabFilter64(const char* name, uint64_t value);
    // Width and height of the window placement saved under the key in "Vizu", at most 800 x 570;
    // 0 x 0 when none is saved.
    std::pair<int32_t, int32_t> getSavedLobbySize(const char* key);
    // A change is kept, written to "VizuOption" and announced.
    void setDisableTableSideGames(bool disable);

    // Small services (gui/wyxpoker_services.cpp).
    // Keeps max(value, 0) / 100 as the displayed balance and announces the value as passed.
    void setPointsBalance(int64_t value);
    int64_t getPointsBalance() const { return pointsBalance; }
    // Raise the notification of that observer slot, nothing else.
    void broadcastObserverSlot5(uint64_t changed);
    void broadcastObserverSlot6(uint32_t changed);
    void broadcastObserverSlot7(uint64_t changed);
    void broadcastObserverSlot9(uint64_t changed);
    // Creates and removes a probe folder in the folder (which ends with its separator); when that
    // fails the read-only message shows over the owner and the answer is false.
    bool checkFolderWritable(HtmlSignalInterface& owner, const char* folder, const DialogParentReference& parent);
    bool isLiveChatSupportVisible();
    bool isPublicLiveChatSupportVisible();
    // A message of the support team, HTML-escaped, in a box over the lobby. PAssert without a lobby
    // module.
    void showSupportMessage(const char* text, int32_t dialogId);
    // Web pages over the lobby (browser contexts 9 and 16). PAssert without a lobby module.
    void openRewardsInfo();
    void openCrmLink(const char* sc, const char* z);
    // The three locate links of the code, each on its own line, to the clipboard.
    void copyLocateLinks(const char* code);
    // Until the platform and the embedded browser offer them, each logs once that it is not available.
    virtual void copyTextToClipboard(const char* text);
    virtual void openBrowserRequest(const DialogParentReference& parent, int32_t context, const char* page);
    // The analytics page name of a tournament registration (gui/wyxpoker_lobbyselection.cpp).
    void trackLobbyView(bool playMoney, bool sitGo, bool knockOut, bool fromTournLobby);
    // Whether the saved password of a logged-in (not limited) user begins with "tmp".
    bool isTemporaryPassword();
    // The instance parameters' two further mode bytes; a change composes them again.
    void setInstanceFlagA(bool on);
    void setInstanceFlagB(bool on);
    // Own windows first, then the tournament groups'; null when none has that view handle.
    Table* findTableByViewHandle(uint64_t handle) const;
    // The lobby window's selection; false (logged once) until the lobby window answers it. PAssert
    // without a lobby module, as every query below.
    virtual bool getLobbySelection(struct LobbySelection& out);
    bool lobbyStatusQuery();
    bool isAllGamesTab2();
    bool isAllGamesSitGo();
    bool isAllGamesTourney();
    bool isAllGamesEvents();
    bool isFavourites();

    // Application services: table kinds, waiting lists, countdowns, lobby forwarders.
    // Table walks: the own windows in list order, then every tournament group's.
    // Appends every window at which the user is seated.
    void collectSeatedTables(std::vector<Table*>& out) const;
    // Appends the own windows with ownFlag; tournament windows with tournFlag.
    void collectTables(std::vector<Table*>& out, bool ownFlag, bool tournFlag) const;
    // Whether the user is seated at the own window of this table id (never for id 0).
    bool isSeatedAtTable(uint64_t tableId) const;
    // Whether a table of this kind seats the user by itself (kind 11 follows the AutoSeat option).
    bool isAutoSeatKind(uint32_t kind);
    static bool isTournKindSet(uint32_t kind);
    // An entry of the server's waiting list: a table id, or with the pool mark a pool id.
    struct ServerWaitingEntry
    {
        uint64_t id = 0;
        bool pool = false;
    };
    // A fast-fold pool waiting entry, keyed by its pool id.
    struct PoolWaitingEntry
    {
        uint32_t poolId = 0;
        PString name;
        PString currency;
    };
    void addWaitingList(uint64_t tableId);
    void removeWaitingList(uint64_t tableId);
    void clearWaitingList();
    // Checks the known lists against the server's; out of step: reported and rebuilt.
    void syncWaitingList(const std::vector<ServerWaitingEntry>& entries);
    bool isOnWaitingList(uint64_t tableId) const;
    bool isInPoolWaiting(uint32_t poolId) const;
    void copyPoolWaiting(std::vector<PoolWaitingEntry>& out) const;
    std::vector<PoolWaitingEntry>& getPoolWaitingEntries() { return poolWaitingEntries; }
    bool hasWaitingOrCountdown() const;
    // Hears countdowns that ran out: (id, 2, value).
    class CountdownListener
    {
    public:
        virtual ~CountdownListener() = default;
        virtual void onCountdown(uint32_t id, int32_t kind, uint32_t value) = 0;
    };
    // Sets a countdown of count ticks; it fires when it reaches 0 with a value that is not 0.
    void setCountdown(uint32_t id, int32_t count, uint32_t value);
    void removeCountdown(uint32_t id);
    void addCountdownListener(CountdownListener* listener);
    void removeCountdownListener(CountdownListener* listener);
    // One tick of every running countdown; true while any still counts.
    bool tickCountdowns();
    // The lobby module's name text (PAssert line 1396 without one).
    PString lobbyVirtualQuery();
    // Brings the lobby window to the front; nothing without a lobby module.
    void lobbyVirtualAction();
    // With the flag and the MinimizeLobby option on, minimises the lobby window later (PAssert line 1429).
    void minimizeLobbyLater(bool flag);
    void minimizeLobbyIfActive();
    void executeMenuCommand(const char* command);
    bool isLobbyCapable(uint64_t mask);
    void lobbyNotify(int32_t number);
    // Lobby or Table of section Theme of the application ini; empty when missing.
    PString getAppIniTheme(bool table);
    EncIniFile::Section* getUserIniThemes(bool create);
    // A page view for the analytics service (nothing for an empty name).
    void trackView(const char* pageName, const char* title, bool flag);
    // Sound 17, at most once every 30 seconds of wall-clock time.
    void playAttentionSound();
    // The value of the entry "INSTALL" of systemInfoList; empty when missing.
    PString getInstallParam() const;
    // With a lobby module the last error of its report connection; logged in any case.
    void logAndReportErrorText(const char* text);

    // Table windows (gui/wyxpoker_windows.cpp): the registry of own table windows, the open-rate
    // limit (at most controlTables openings within controlTime minutes) and the 50-window limit.
    static constexpr size_t maxOwnTables = 50;
    class Table* createTable(const struct TableAddress& address, uint32_t seatReservationKey,
                             const struct ObjectCreateReason& reason, uint64_t tableId, uint8_t gameType,
                             uint8_t seatClass, uint32_t tableType, bool show);
    class Table* findOrCreateTable(const TableAddress& address, uint32_t seatReservationKey,
                                   const ObjectCreateReason& reason, uint64_t tableId, uint8_t gameType,
                                   uint8_t seatClass, uint32_t tableType, bool show);
    class Table* createReplayTable(const TableAddress& address, uint32_t fallbackId, const uint32_t values[4],
                                   bool show);
    // The platform frame's call when a table window is destroyed.
    void removeTable(Table* table);
    // Milliseconds until another opening is allowed, 0 when allowed now.
    uint32_t getTableOpenDelay() const;
    // Reads controlTables and controlTime of section open of the application ini.
    void readTableOpenLimits();
    void setTableLimits(uint32_t first, uint32_t second);
    bool isWithinTableLimits(const Table& table) const;
    Table* findTable(uint64_t tableId, uint32_t tableType) const;
    Table* findTableByName(const TableAddress& address, uint32_t tableType) const;
    size_t countReplayTables() const;
    bool activateTableById(uint64_t tableId);
    void notifyAllTables(int32_t code, const PString& argument);
    void notifyReplayTables(int32_t code, const PString& argument);

    // Tournament windows and their tables (gui/wyxpoker_tourn.cpp): one group per tournament window
    // with the window's tables in creation order; tournament tables count against no opening limit.
    class TournFrame* createTourn(const ObjectCreateReason& reason, const struct TournServerAddress& address,
                                  uint32_t tournId, const char* playerName, int32_t openRequest, int32_t creationValue,
                                  int32_t relatedTournId, const TableAddress& tableAddress, uint32_t gameFlags,
                                  uint32_t tournFlags, bool flag, const char* text, uint32_t flagWord,
                                  uint32_t chainValue);
    Table* createTournTable(TournFrame* frame, const TableAddress& address, const ObjectCreateReason& reason,
                            uint8_t flagByte1, uint8_t flagByte2, bool show);
    // The user's own table of the tournament: where the user sits, else one that asks the server.
    Table* createTournTable(TournFrame* frame, uint8_t flagByte2, bool show);
    void closeTournTables(uint32_t tournId);
    void closeTournFrameIfIdle(uint32_t tournId);
    // The table moved: the tournament's other windows of its table close (signal 2).
    void closeOtherTournTables(Table* table);
    // The tournament window was closed by the user: its tables go with it.
    void closeTournFrame(TournFrame* frame);
    // The answers of a tournament window (dialog 4099); false for other dialogs.
    bool onTournFrameAnswer(Dialog* dialog, int32_t code);
    // Close-all's tournament step: every group's tables close and the windows go later.
    void closeTournGroups();
    TournFrame* findTournFrame(uint32_t tournId) const;
    Table* findUserTournTable(uint32_t tournId) const;
    size_t countTournTables(const TournFrame* frame) const;
    // With a null window, to the tables of every group.
    void notifyTournTables(const TournFrame* frame, int32_t code, const PString& argument);
    void notifyTournTablesById(uint32_t tournId, int32_t code, const PString& argument);
    void notifyTournFrame(uint32_t tournId, int32_t code, int32_t value);
    virtual void notifyAllTournFrames(int32_t code, int32_t value);
    DialogParentReference getTournFrameParent(uint32_t tournId, bool activate);
    void requestTournPlayerInfo(const char* name, uint32_t tournId, const DialogParentReference& parent);
    // Appends every tournament table, group by group.
    void collectTournTables(std::vector<Table*>& out) const;

    // Fast-fold pools, clubs and seats (gui/wyxpoker_windows.cpp).
    // The pool window, and the club-table flag of a re-used window whose table changed (else 0).
    std::pair<Table*, uint8_t> createVezovTable(const struct TableGameDescr& descr, uint32_t poolEntry,
                                                const TableAddress& address, const ObjectCreateReason& reason,
                                                uint32_t tableType, bool show);
    Table* findPoolTable(uint32_t poolId, uint32_t poolEntry) const;
    DialogParentReference getPoolTableParent(uint32_t poolId, uint32_t poolEntry);
    DialogParentReference getPoolParent(uint32_t poolId);
    // PAssert for an empty text.
    void sendPoolTableNotice(uint32_t poolId, uint32_t poolEntry, const PString& text);
    bool reportPoolTableError(uint32_t poolId, uint32_t poolEntry, const CommMsgBody& errorBody, const char* text);
    void setClubTableValue(uint32_t clubId, uint32_t value);
    void postHomeGamesChange();
    // The view handle of the first window of that table id that is no replay; 0 for none.
    uint64_t findTableView(uint64_t tableId) const;
    // Brings the dialog open over the table to the front, else the table.
    void activateTable(Table* table);
    Table* openTableAndSit(const TableAddress& address, const ObjectCreateReason& reason, uint64_t tableId,
                           uint8_t gameType, uint8_t seatClass, int32_t seat, bool flag);
    Table* openTableAndSitEx(const TableAddress& address, const ObjectCreateReason& reason, uint64_t tableId,
                             int32_t seat, uint64_t opaque, bool show);
    void notifyTableByData(const struct TablePublishedData* data, int32_t code, const PString& argument);
    void onTableSitReply(uint64_t tableId);

    // The client options kept by the server (gui/wyxpoker_persistentoptions.cpp): requests MSG_1245
    // (ask for the options of the id; the reply reaches storage.store while the storage lives) and
    // MSG_1247 (the options body, then the id) of the auxiliary lobby connection. PAssert without a
    // lobby module; until that connection exists each logs once that it is not available.
    virtual void requestClientPersistentOptions(uint32_t optionsId, class CliPersistentStorage& storage);
    virtual void sendClientPersistentOptions(uint32_t optionsId, const CommMsgBody& body);
    // The account mirrors in user.ini and their notifications (gui/wyxpoker_accountmirrors.cpp).
    // W1 bits 8 and 18 to User/RM and User/KRM, then onRewardsFlagsStored (changed).
    void storeRewardsFlags(uint32_t changed);
    void setLogInFlags(uint32_t flags) { logInFlags = flags; }
    // The current account's four contact preferences to User/mailIn, mailInPoker, mailInCasino,
    // mailInSports.
    void storeMailFlags();
    // W5 bit 27 to ClientFeature/TestCashier, the contact preferences derived and stored, then
    // onAccountFlagsChanged (changed).
    void storeTestCashierFlag(uint32_t changed);
    // The contact preferences derived and stored, then onMailFlagsChanged (changed).
    void storeMailFlagsAndNotify(uint64_t changed);
    // W2 bit 36 set / cleared, announced only when it changed; clearing also empties the user id.
    void setUserFlag36();
    void clearUserFlag36();
    // Application signal 6: the lobby shows its news.
    void showLobbyNews();

    // Rows of the service methods the authenticated connections call (bodies: gui/wyxpoker_authgate.cpp).
    // True when the connection may go on now; otherwise the regulator connection holds it and connects
    // it later with connectAlways.
    bool checkPlayerStatusFirst(class AuthClientConnectionImpl& connection, ConnectionCredentials mode,
                                const DialogParentReference& parent);
    // Logs the user out now, or from the main loop (later); clearUserData clears the account's user
    // data first. The request is the connection or object asking.
    bool logOut(const class Observable* request, bool clearUserData, bool later);

    // Log-file mailing (gui/wyxpoker_logmail.cpp, gui/logfilesender.h). The log-files dialog's send:
    // packs the log files into the user data folder and mails them on a worker thread; a poll once
    // a second tells the user the outcome. A request while a send runs is refused with a warning.
    class LogFileSenderThread;
    static constexpr const char* logZipFileName = "KRMacLogZip.zip";
    void OnPostLogFiles(const char* message);
    // [Mail] port of the application ini: hexadecimal after "x" or "0x", else decimal; 25 when the
    // value is empty or missing.
    int32_t getLogMailPort();
    // The log-files dialog's save: packs the log files into the user's file; a failure is shown.
    void zipLogFiles(const PString& path);

    // Exit and upgrade messages (gui/wyxpoker_exit.cpp): their answers end the process.
    static constexpr int32_t blockingMsgBoxDialogId = 4256;
    static constexpr int32_t exitMessageDialogId = 4257;
    static constexpr int32_t upgradeSoftwareDialogId = 4259;
    static constexpr int32_t upgradeRequiredDialogId = 4260;
    void showUpgradeRequired(const DialogParentReference& parent);
    // False (nothing shown) when this client's version is at least lowestVersion.
    bool showOlderVersionNotice(uint32_t lowestVersion);
    void exitWithUpgradeSoftwareMessage(const CliMsgIdOrString& message);
    void exitWithMessageEx(const CliMsgIdOrString& message, const CliMsgIdOrString& title, uint32_t style);
    void exitWithMessage(const char* message, const CliMsgIdOrString& title);
    void showBlockingMsgBox(const CliMsgIdOrString& message, const CliMsgIdOrString& title, uint32_t style);
    // Closes every own table window (the first step of closeAll).
    void closeAllTables();

    // Dialog housekeeping and the table attention list (gui/wyxpoker_housekeeping.cpp).
    // The keep list's marker: keeps dialogs of id 0 or above it.
    static constexpr int32_t keepListMarker = 0x8000000;
    // Destroys the dialogs opened over the parent, but those the keep list (ended by 0) keeps.
    void destroyChildDialogs(const DialogParentReference& parent, const int32_t* keep);
    // The last dialog opened over the parent (an empty reference becomes the lobby's, written back).
    Dialog* findParentDialog(DialogParentReference& parent);
    void addWindowFlags(Table* table, uint8_t flags, bool append);
    void removeAttentionWindow(Table* table);
    void activateMostUrgentTable();
    bool isWaitingForAttention(const Table* table) const;

    // Close-all and the orderly shut-down (gui/wyxpoker_shutdown.cpp).
    // Closes every table window and the parentless dialogs; false (logged) on an error.
    bool closeAll();
    void closeParentlessDialogs();
    // Close all, then the lobby module goes.
    void close();
    // Called when the application quits; ends the process with -710 when the messaging threads
    // do not stop within 5 seconds. 0.
    int shutdown();

    // The module's signal, reconnect and the lobby re-creation (gui/wyxpoker_modulesignal.cpp,
    // gui/wyxpoker_reconnect.cpp, gui/wyxpoker_lobbyrecreate.cpp).
    // The messages of the module's signal.
    enum : int32_t
    {
        moduleMessageDestroyDialog = 0,  // with the dialog
        moduleMessageDeleteLobby = 1,
        moduleMessageCloseAuthDialogs = 2,
        moduleMessageReconnect = 3,      // phase 1; a ReconnectKeepMessage carries the keep list
        moduleMessageReconnectAgain = 4, // phase 2; a ReconnectEntriesMessage carries the entries
        moduleMessageCloseAll = 5,
        moduleMessageTargetedNews = 6,
    };
    static constexpr int32_t systemHealthDialogId = 4097;
    // Parentless dialogs from this id on go when the log-in is cleared.
    static constexpr int32_t firstAuthDialogId = 4101;
    // The re-creation kinds of the dialogs that a re-created lobby rebuilds.
    static constexpr int32_t recreateInPlace = 2;
    static constexpr int32_t recreateOverTopMost = 3;
    // A connection that reconnectAll takes down and connects again (the pool and the connection are
    // pointed to, not owned).
    struct ReconnectEntry
    {
        class _CommClientConnectionPool* pool = nullptr;
        class CommClientConnection* connection = nullptr;
        PString server;
        PString serverObject;
        PString connType;
    };
    // keep: a list of connections left alone, ended by null; or null. PAssert (line 1478) without a
    // lobby module. The reconnect runs later, outside the caller.
    void postReconnectAll(const CommClientConnection* const* keep);
    // postReconnectAll without a list; 1.
    int reconnectAllLater();
    // Phase 1: closes every connection of the module's guard factory but those kept, clears the
    // log-in level and posts phase 2.
    void reconnectAll(const CommClientConnection* const* keep);
    // Phase 2: connects the entries again, each through its pool when that still exists.
    void reconnectAll(const std::vector<ReconnectEntry>& entries);
    // After a language change (mode 0 or 1); ends the process with -709 when the lobby refuses.
    void recreateLobbyModule(int32_t mode);
    // Ends the process with -701 when the lobby refuses.
    void recreateLobbyFrame();
    void applyTimeZoneAndRecreateLobbyFrame(bool flag);
    // Rebuilds the dialogs that ask for it (kind 2 in place, kind 3 over a top-most parent).
    void restoreDialogsAfterLobbyRecreation();
    // What the platform runs to quit the application (answer 1 of the lobby frame), later on the
    // main loop; without one the quit is only logged.
    void setPlatformQuit(std::function<void()> quit) { platformQuit = std::move(quit); }
    // The module's signal, for those that post to it; null before the start builds it.
    HtmlSignalInterface* getModuleSignal();

    // The money kind (true: play money) of the account that the log-in prompt's "create" starts.
    void setCreateAccountPlayMoney(bool playMoney) { createAccountPlayMoney = playMoney; }
    bool getCreateAccountPlayMoney() const { return createAccountPlayMoney; }

    // Account updates through the lobby's regulator connection (gui/wyxpoker_accountupdates.cpp);
    // PAssert without a lobby module. updateUserAccount is the account panes' form: failure signal 0,
    // success signal 1.
    void updateUserAccount(HtmlSignalInterface& dialog, const DialogParentReference& parent,
                           class UserAccount& account, UpdateUserRequest kind, uint32_t mask);
    void updateUserAccountEx(HtmlSignalInterface& dialog, const DialogParentReference& parent, UserAccount& account,
                             UpdateUserRequest kind, uint32_t mask, int32_t failureSignal, int32_t successSignal);
    void updateRealMoneyAccount(HtmlSignalInterface& dialog, const DialogParentReference& parent,
                                const UserAccount& account, int32_t failureSignal, int32_t successSignal,
                                uint32_t successParam, bool flag);
    // The reply 390 of an account-detail update, unread, for the lobby module's result handler.
    void processUpdateUserReply(HtmlSignalInterface& dialog, UpdateUserRequest kind, class CommMsgParser& reply,
                                const UserAccount& account, uint32_t mask, int32_t failureSignal,
                                int32_t successSignal);

    // Reports.
    void report(const CliMsgIdOrString& text, const CliMsgIdOrString& caption, const DialogParentReference& parent,
                int32_t kind, int32_t dialogId);
    void reportToTopMost(const CliMsgIdOrString& text, const CliMsgIdOrString& caption, int32_t kind, int32_t flag,
                         int32_t dialogId);
    void reportWithAppCaption(const CliMsgIdOrString& text, const DialogParentReference& parent, int32_t kind,
                              int32_t dialogId);
    void reportToTopMostWithAppCaption(const CliMsgIdOrString& text, int32_t kind, int32_t flag, int32_t dialogId);
    void reportMsgBox(HtmlSignalInterface& owner, const CliMsgIdOrString& text, const CliMsgIdOrString& caption,
                      const DialogParentReference& parent, const MsgBoxOpt* buttons, int32_t icon, int32_t dialogId,
                      int32_t defaultButton);
    void reportMsgBox(HtmlSignalInterface& owner, const CliMsgIdOrString& text, const CliMsgIdOrString& caption,
                      const DialogParentReference& parent, MsgBoxOptions& buttons, int32_t icon, int32_t dialogId,
                      int32_t defaultButton);
    void reportWithDontShow(const char* settingName, const CliMsgIdOrString& text, const CliMsgIdOrString& caption,
                            const DialogParentReference& parent, int32_t kind, int32_t dialogId);
    void reportWithDontShowWithAppCaption(const char* settingName, const CliMsgIdOrString& text,
                                          const DialogParentReference& parent, int32_t kind, int32_t dialogId);
    void reportHome(const CliMsgIdOrString& text, const CliMsgIdOrString& caption, const DialogParentReference& parent,
                    int32_t kind, int32_t dialogId);
    void reportHomeWithAppCaption(const CliMsgIdOrString& text, const DialogParentReference& parent, int32_t kind,
                                  int32_t dialogId);
    void showTournRegResult(const CliMsgIdOrString& text, const DialogParentReference& parent, uint32_t tournamentId,
                            int32_t kind, const PString& name, bool secondButtons, bool force);
    void showTournRegResultTopMost(const CliMsgIdOrString& text, uint32_t tournamentId, int32_t kind, bool force);
    void reportFunctionalityBlocked(const DialogParentReference& parent, const char* text);
    void reportErrorText(const DialogParentReference& parent, const char* text);
    void translateError(const DialogParentReference& parent, eTemplateCacheMessageCategory category, uint32_t code);
    void reportServerError(const DialogParentReference& parent, const char* text, CommMsgBody* errorBody);
    // The icon word of a report kind: 0 information, 1 warning, other values error.
    static int32_t iconOfKind(int32_t kind);

    // The localised message file "i18n.msg_cli.txt" of the resources folder.
    PString messageFilePath() const;
    // Puts the text core's hook record in place (Init) or takes it away (the destructor).
    static void installI18nHooks(bool install);
    // Player status (gui/wyxpoker_playerstatus.cpp).
    uint64_t getAccountFlags64() const { return accountFlags64; }
    // Writes what a player status block read, in its order: the account flag words W1, W2, W5, W6
    // and W7, each with its change handling called with the changed bits only when it changed; the
    // current user account's fields; for a whole block the user's country and state at the end.
    void applyPlayerStatusBlock(const struct PlayerStatusBlock& block);
    // The client settings' help-support-portal mode (gui/wyxpoker_clientsettings.cpp): not 0,
    // respectively 0 or 1.
    bool isHelpSupportPortal();
    bool isPlainHelpSupportPortal();
    // The module's current time in UTC seconds (its wall clock).
    int64_t getCurrentTime() const;
    // Empties the list, then appends every live dialog with that id in registry order; the second
    // form keeps only those opened under the reference's target (a dialog whose parent has gone
    // counts as having none). Whether any was found.
    bool listDialogsOfType(std::list<Dialog*>& out, int32_t dialogId) const;
    bool listDialogsOfType(std::list<Dialog*>& out, const DialogParentReference& parent, int32_t dialogId) const;
    // The dialog registry.
    bool openDialog(Dialog* dialog, const DialogParentReference& parent, int32_t firstOption, uint8_t flags,
                    void* opaque, int32_t showMode, int32_t placement);
    DialogParentReference getActiveWindowParent();
    bool openDialogOverActiveWindow(Dialog* dialog, int32_t firstOption, uint8_t flags, int32_t showMode,
                                    int32_t placement);
    bool openTopMostDialog(Dialog* dialog, int32_t showMode, int32_t option, uint64_t opaque);
    bool initAndOpenDialog(Dialog* dialog, const DialogParentReference& parent, int32_t firstOption, uint8_t flags,
                           void* opaque, int32_t placement);
    // Takes the dialog (and the dialogs opened under it) out of the registry and closes its window;
    // the dialog itself is the caller's to delete. False when the registry does not hold it.
    bool destroyDialog(Dialog* dialog);
    bool isDialogAlive(const Dialog* dialog) const;
    bool isDialogHeldBack(const Dialog* dialog) const;
    // The first live dialog with that id, in address order.
    Dialog* findDialogById(int32_t dialogId) const;
    // The first live dialog with that id opened under the parent the reference resolves to.
    Dialog* findDialog(const DialogParentReference& parent, int32_t dialogId);
    // Appends every live dialog with that id; the list's size.
    size_t collectDialogsById(int32_t dialogId, std::vector<Dialog*>& out) const;
    // The parent a dialog was opened under (empty for a dialog the registry does not hold).
    DialogParentReference getDialogParent(const Dialog* dialog) const;
    // Builds an open dialog's window again; false (logged) when the engine fails.
    bool reconstructDialog(Dialog* dialog);
    DialogParentReference getLobbyParentReference();
    DialogParentReference resolveParentReference(const DialogParentReference& ref);
    HtmlDialogEngine* getDialogEngine() const { return dialogEngine.get(); }

private:
    class _SimpleSignalStub;
    friend class _SimpleSignalStub;

    static void openPrivateFolder(const PString& path);
    // Creates the dialog's window and enters it in the registry; false (logged) when that fails.
    bool constructDialog(Dialog* dialog, std::unique_ptr<HtmlDialogCreateParam> param,
                         const DialogParentReference& parent);
    PString userIniText() const;
    // The file's MD5 (empty when it cannot be opened).
    PBlock userIniDigest() const;
    void writeUserIni();
    bool salvageUserIni();
    // True when the text must wait for the template server's translation (then it was handed on).
    bool deferInternalError(const CliMsgIdOrString& text);
    void openBox(std::unique_ptr<Dialog> box, const DialogParentReference& parent, int32_t firstOption);
    void applyOptionRow(const UserOptionRow& row);
    void setOptionValue(const char* key, int32_t value);
    void loadTestCashier();
    void writeMailSwitches();
    void initSharingOptions();
    void loadAutoRebuy();
    void loadSeatCentring();
    void loadBetSliderShortcuts();
    void loadSeatPref();
    // A save switch, off while its folder is empty; the path option replaces the folder.
    void loadSaveFolder(const char* option, const char* pathKey, PString& folder);

    // The log-in and messaging objects (gui/wyxpoker_comm.h), made with the module.
    struct CommObjects;
    struct CommObjectsDeleter
    {
        void operator()(CommObjects* objects) const;
    };
    static CommObjects* newCommObjects(AppModule& module);
    void _setPassword(const char* password);
    void _setUserName(const char* name);
    // PWD of section User := the encoded password, unless it is not to be kept (then removed).
    void storeEncodedPassword(const char* plainPassword);
    void wipeCredentials();
    void resetAuthServerConnection();
    void resetPasswordFactory();
    void requireTokenMode(int line) const;
    void requirePasswordMode(int line) const;
    void connectAuthServerNow(HtmlSignalInterface& signal, uint32_t requestId);
    CommMsgBody& instanceParamBody();
    // The instance parameters depend on the log-in state: composed again.
    void instanceParamChanged();
    void encodeCredentialUnder(PString& out, const char* secret, const char* name);
    // The value of section Connect of user.ini when not empty, else of the application ini's section
    // (listSection when given).
    PString userThenAppString(const char* section, const char* key, const char* listSection);
    // The PEM files of the folder below the resources folder, in name order.
    void addTrustedCertificates(const PString& folder);

    // Log-in.
    std::unique_ptr<CommObjects, CommObjectsDeleter> comm{newCommObjects(*this)};
    PString userName;
    PString encodedPassword;
    PString encodedPin;
    bool storePassword = true;
    int32_t authLevel = 0;
    uint8_t instanceModeBytes[3] = {0, 0, 0};
    uint32_t logInFlags = 0;
    uint64_t userFlags = 0;
    // The account flag words W1 to W7 of the log-in data, one member each: logInFlags, userFlags,
    // accountWord3, accountWord4, accountFlags, accountFlags64, mailFlags.
    uint64_t accountFlags64 = 0; // W6, the extended privileges
    uint32_t accountWord3 = 0;
    uint64_t accountWord4 = 0;
    std::vector<PNameValue> systemInfoList; // key material of the credential cipher
    static uint32_t dateOfBirth;
    bool routingTableStarted = false;

    // Client features and accessors.
    struct ForcedFeatureMasks
    {
        uint64_t on1 = 0, off1 = 0, on2 = 0, off2 = 0;
    };
    const ForcedFeatureMasks& forcedFeatureMasks();
    std::unique_ptr<ForcedFeatureMasks> forcedFeatures; // read at the first query
    uint8_t lobbyServerTime[8] = {};                     // as received
    int32_t lobbyTimeOffset = -1;
    uint32_t lobbyTimeTicks = 0;
    std::vector<HtmlSignalInterface*> registeredSignals;
    uint32_t dataMiningSettings[2] = {0, 0};

    // The hand-history store's state (gui/wyxpoker_history.cpp).
    struct HistoryStore;
    struct HistoryStoreDeleter
    {
        void operator()(HistoryStore* store) const;
    };
    static HistoryStore* newHistoryStore();
    std::unique_ptr<HistoryStore, HistoryStoreDeleter> history{newHistoryStore()};
    // True when the timer is the hand-history flush timer: it is gone and the aged hands stored.
    bool onHistoryFlushTimer(Timer* timer);
    void storeAgedHistoryItems();
    // Every kept hand's message body, pending hands first, then the stored ones by hand id.
    void forEachKeptHandBody(const std::function<void(CommMsgBody&)>& visit);
    // At shutdown: the pending and stored hands, and the flush timer.
    void deleteHistoryItems();
    void deleteHistoryFlushTimer();
    void locateHistoryFile(const LocalHistoryItemEx& item, PString& path);
    void writeHistoryFile(const LocalHistoryItemEx& item);
    uint32_t historyLocale(const char* key);
    void setHistoryLocale(const char* key, uint32_t locale, uint32_t current);

    // Folders and files.
    PString resourcesPath, gxPath, themesPath, casualPath, sndPath;
    PString appIniPath, helpIniPath, featureIniPath, msgFilePath;
    PString userDataPath, xthemesPath, bgPath, notesPath, logPath, imageCachePath;
    PString userIniPath, handHistoryPath, tournSummaryPath;
    PString caption;
    char marker = ' ';

    // Web analytics: the one measurement connection, deleted by shutdown.
    std::unique_ptr<GoogleAnalyticsConnection, AnalyticsConnectionDeleter> analyticsConnection;
    bool analyticsEndpointMissingLogged = false;
    void sendPendingAnalyticsHit(const char* key);

    // The displayed points balance (whole points).
    int64_t pointsBalance = 0;

    // Settings.
    EncIniFile appIni;
    EncIniFile featureIni;
    EncIniFile userIni;
    PBlock userIniMd5;
    bool userIniExisted = false;
    bool userIniPromptOpen = false;
    PString appDomain;
    bool appDomainRead = false;

    friend class LobbyFrameMinimizer;

    // Plays a sound of the platform; the sound channels come with the shell.
    virtual void playSound(int32_t soundId);
    // Seconds of wall-clock time (a test moves it by hand).
    virtual int64_t wallClockSeconds() const;
    // The lobby module's waiting-list change notice (codes 0 to 3 for tables).
    void notifyLobbyWaitingList(int32_t code, uint64_t id);

    // The fair-play component; none until it is started.
    std::unique_ptr<FairPlayComponent, FairPlayComponentDeleter> fairPlayComponent;
    int32_t browserConsole = -1; // not read yet

    UserStatusRecord userStatus;

    // Country and user-name visibility rules.
    PhoneCountryTable phoneCountries;
    bool logInReplyFlags[2] = {false, false};

    // Launch links.
    std::set<PString> pendingStartUrls;

    // The lobby-connection services not there yet, each logged once.
    bool updateToLicenseLogged = false;
    bool connectLobbyLogged = false;

    PString connectionHelpSection;
    // The URL helpers' inputs.
    struct RedirectorPrefixDeleter
    {
        void operator()(RedirectorPrefix* prefix) const;
    };
    static RedirectorPrefix* newRedirectorPrefix();
    // The desktop's opener program gets the address (logged when it cannot start).
    void openWithDesktop(const char* url);
    std::unique_ptr<RedirectorPrefix, RedirectorPrefixDeleter> redirectorPrefix{newRedirectorPrefix()};
    PString ipCountry{"--"};
    uint32_t pendingMigrationTarget = 0;
    uint32_t pendingCreateAccountTarget = 0;
    // The rewards programme and the VIP status options.
    int32_t rewardsMode = rewardsModeNotSet;
    struct MyVipStatusDeleter
    {
        void operator()(class MyVipStatus* status) const;
    };
    static MyVipStatus* newMyVipStatus();
    std::unique_ptr<MyVipStatus, MyVipStatusDeleter> myVipStatus{newMyVipStatus()};
    // A stepped status shows five steps.
    bool isVipStatusStepped();
    // Blocked players.
    BlockList chatBlockList{"Chat"};
    BlockList chatBubbleBlockList{"ChatBubble"};

    // Waiting lists and countdowns.
    struct Countdown
    {
        int32_t remaining = 0;
        uint32_t value = 0;
    };
    std::set<uint64_t> waitingListSet;
    std::vector<PoolWaitingEntry> poolWaitingEntries;
    std::map<uint32_t, Countdown> countdownTable;
    std::set<CountdownListener*> countdownListeners;
    int64_t lastAttentionSound = INT64_MIN;
    std::set<std::string> unavailableLogged;

    // Tournament groups and the walks over every table window (own list first, then the groups).
    struct TournGroup
    {
        TournFrame* frame = nullptr;
        std::vector<Table*> tables;
    };
    std::vector<TournGroup> tournGroups;
    TournGroup* findTournGroup(const TournFrame* frame);
    TournGroup* findTournGroupById(uint32_t tournId);
    Table* findAnyTable(const std::function<bool(const Table&)>& match) const;
    void forEachTable(const std::function<void(Table*)>& call) const;
    // Takes a tournament table out of its group; the group's own steps follow.
    bool removeTournTable(Table* table);
    // Destroys the window of an erased group: out of the registry, deleted later.
    void destroyTournWindow(TournFrame* frame);
    // With no table window left, the club window of the club or the lobby comes up.
    void bringUpLobbyIfNoWindow(uint32_t clubId);
    Table* buildTournTable(TournFrame* frame, class TableInfo& info, bool show);
    // Runs the work; an error is logged as the operation's and reported with the caption, false.
    bool runGuarded(const char* operation, const char* captionKey, const std::function<void()>& work);
    // A table window opened: the hot keys learn it.
    static void tellHotKeysOpened(Table* table);
    void recordTableOpening();
    Table* createEngineTable(const class TableInfo& info, bool show);

    // Log-file mailing: the sender is joined before it is deleted.
    struct LogSenderDelete
    {
        void operator()(LogFileSenderThread* sender) const;
    };
    bool onLogPollTimer(Timer* timer);
    void failPostLogFiles();
    PString logArchivePath;
    std::unique_ptr<LogFileSenderThread, LogSenderDelete> logSender;
    std::unique_ptr<Timer> logPollTimer;

    // Table windows.
    Table* createTableWindow(const class TableInfo& info, bool show);
    Table* createGuarded(const char* operation, const std::function<Table*()>& create);
    void registerOwnTable(Table* table);
    // The module goes: every table window goes with it, before the signal engine.
    void closeTableWindowsNow();
    static void postTableSignal(Table* table, int32_t code, const PString& argument);
    std::vector<Table*> ownTables;
    std::deque<uint32_t> tableOpenTimes; // ticks of the latest openings, oldest first
    uint32_t controlTables = 30;
    uint32_t controlTime = 2; // minutes
    uint32_t tableLimits[2] = {UINT32_MAX, UINT32_MAX};

    // The answers of the exit and upgrade dialogs; false for other dialogs.
    bool onExitDialogAnswer(Dialog* dialog, int32_t code);
    // Opens a dialog modal without a parent; false (the dialog deleted) when it cannot be opened.
    bool openModalWithoutParent(std::unique_ptr<Dialog> dialog);

    // Activates a table window, or the dialog over it.
    void activateTableWindow(Table* table);
    void nextAttentionWindow();
    std::vector<std::pair<Table*, uint8_t>> attentionList;

    // The saved session block File of section User: the user name sealed for this machine and the
    // seven account words.
    void writeSessionBlock();

    // The module's signal (gui/wyxpoker_modulesignal.cpp).
    bool onModuleSignal(int32_t id, void* data);
    bool onModuleMessage(HtmlSignalMessage& msg);
    bool onModuleDialogAnswer(Dialog* dialog, int32_t code);
    void onLobbyFrameAnswer(int32_t code);
    // Destroys and deletes every dialog (with its parent) that the test picks, the walk starting
    // again after each (gui/wyxpoker_housekeeping.cpp).
    void destroyDialogsWhere(const std::function<bool(const Dialog&, const DialogParentReference&)>& picked);
    // Starts the countdown timer unless it runs.
    void startCountdownTimer();
    std::unique_ptr<Timer> countdownTimer;
    std::function<void()> platformQuit;
    // The lobby re-creation's steps.
    void recreateLobbyWindow(const char* failureText, int32_t status);
    void destroyChildDialogsOfFrames();

    // The log-in prompt's account creation.
    bool createAccountPlayMoney = false;

    // User options.
    std::map<std::string, int32_t> options;
    std::map<std::string, PString> textOptions;
    uint32_t accountFlags = 0; // W5, the privileges; bit 27 the test cashier
    uint64_t mailFlags = 0;    // W7, the third privileges word
    uint32_t autoRebuyThreshold[2] = {0, 0};
    uint32_t autoRebuy[2] = {0, 0};
    int32_t betSliderShortcuts[16] = {};
    int32_t seatPref[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint64_t clientFeatureOn = 0;
    uint64_t clientFeature2On = 0;
    bool optionsLoaded = false;

    // The start sequence.
    int runStartSteps(PString& errorText, const char* startUrl);
    // Reads a scrambled-and-signed file into table.
    static void readSignedIni(EncIniFile& table, const PString& path);
    bool isOwnSite();
    void startModuleTimers();
    void readSessionBlock();
    // The main transport's messages reach the connection-pool holder here (main thread).
    void processAppMessage(_CommMsg& msg);
    // The module's timers expire here; false stops the timer.
    bool onModuleTimer(Timer* timer);

    // Start data.
    PString startLink;
    uint32_t versionNumber = 0;
    PString versionText;
    PString appName;
    bool automatedTest = false;
    uint32_t defaultLocale = 0;
    PString siteName;
    bool siteNameRead = false;
    PString instanceField4; // the instance parameters' field 4; nothing fills it in this edition
    bool systemInfoRead = false;
    bool newInstallation = false; // the installation identifier was made by this start
    PString analyticsCookie;
    std::unique_ptr<platform::SingleInstance> singleInstance;
    std::unique_ptr<MainTransport> mainTransport;
    int32_t userImageId = 0;
    std::unique_ptr<Timer> cpuTracerTimer;
    uint32_t cpuTracerPeriod = 0;
    std::unique_ptr<Timer> secondTimer;
    std::unique_ptr<I18nPString> iceTitles;

    // The lobby's waiting-list notice for the pool waiting entries (codes 0, 4, 5, 6).
    void notifyPoolWaitingChange(int32_t code, uint32_t poolId);
    // The Ice title of the current locale (empty before the start read it).
    PString currentIceTitle() const;

    // The registered-tournament queue.
    struct TournRegisterQueueDeleter
    {
        void operator()(TournRegisterQueue* queue) const;
    };
    static TournRegisterQueue* newTournRegisterQueue(AppModule& module);
    std::unique_ptr<TournRegisterQueue, TournRegisterQueueDeleter> tournRegisterQueue{newTournRegisterQueue(*this)};

    // Owned objects.
    std::unique_ptr<SimpleSignalEngine> signalEngine;
    std::unique_ptr<_SimpleSignalStub> moduleSignal;
    std::unique_ptr<HtmlDialogEngine> dialogEngine;
    std::unique_ptr<LobbyModule> lobbyModule;

    // The dialog registry: live dialogs and those held back from showing, each with its parent.
    std::map<Dialog*, DialogParentReference> liveDialogs;
    std::map<Dialog*, DialogParentReference> heldBackDialogs;
};

// The static facade through which dialogs and connections reach the module; every operation
// asserts ("gui/WyxPoker", 1199) when there is no module.
class AppModuleFacade
{
public:
    static AppModuleFacade& instance();
    // The module owns the dialog on success (the pointer is emptied and the dialog returned).
    static Dialog* openDialog(std::unique_ptr<Dialog>& dialog, const DialogParentReference& parent,
                              int32_t firstOption, bool flag, void* opaque, int32_t showMode, const int32_t& placement);
    static Dialog* initAndOpenDialog(std::unique_ptr<Dialog>& dialog, const DialogParentReference& parent,
                                     int32_t firstOption, bool flag, void* opaque, const int32_t& placement);
    static Dialog* openTopMostDialog(std::unique_ptr<Dialog>& dialog, int32_t showMode, int32_t option,
                                     uint64_t opaque);
    static bool destroyDialogIfAlive(Dialog*& dialog);
    static bool isDialogAlive(const Dialog* dialog);
    static Dialog* findDialogById(int32_t dialogId);
    static bool activateDialogById(int32_t dialogId);
    // Rebuilds the dialog's window now, or (later) once the main loop has finished its current
    // work, when the dialog still lives then.
    static void restartDialog(SimpleDialog* dialog, bool later);
    // The live dialog with that id opened under the parent the reference resolves to, or null.
    static Dialog* findDialog(const DialogParentReference& parent, int32_t dialogId);
    // Appends every live dialog with that id; the vector's size.
    static size_t findDialogsById(int32_t dialogId, std::vector<Dialog*>& out);
};

#endif
