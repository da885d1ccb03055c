#ifndef gui_broadcaster_h_included
#define gui_broadcaster_h_included

#include <cstdint>
#include <memory>
#include <set>

class AppFeatureVisibility;
class SitGoStarterConnection;
struct CashierBalanceItem;
struct MiniGameCurrency;
struct RewardsProgressBars;
struct UserInfoItems;

// The sender type of the notifications that carry one.
class Observable
{
};

// The application's notifications, in the observers' operation order: the operation, its raiser,
// its parameters and the arguments passed on.
#define OBSERVER_NOTIFICATIONS(X)                                                                                      \
    X(onApplicationShutdown, notifyApplicationShutdown, (), ())                                                        \
    X(onClientFeaturesChanged, notifyClientFeaturesChanged, (uint64_t on1, uint64_t off1, uint64_t on2, uint64_t off2), \
      (on1, off1, on2, off2))                                                                                          \
    X(onRewardsFlagsStored, notifyRewardsFlagsStored, (uint32_t changed), (changed))                                   \
    X(onUserFlagsChanged, notifyUserFlagsChanged, (uint64_t changed), (changed))                                       \
    X(onAppEvent6, notifyAppEvent6, (uint32_t changed), (changed))                                                     \
    X(onAppEvent7, notifyAppEvent7, (uint64_t changed), (changed))                                                     \
    X(onAccountFlagsChanged, notifyAccountFlagsChanged, (uint32_t changed), (changed))                                 \
    X(onAppEvent9, notifyAppEvent9, (uint64_t changed), (changed))                                                     \
    X(onMailFlagsChanged, notifyMailFlagsChanged, (uint64_t changed), (changed))                                       \
    X(onLobbyConnectionMessage, notifyLobbyConnectionMessage, (), ())                                                  \
    X(onAuthConnectionChanged, notifyAuthConnectionChanged, (const Observable* connection), (connection))              \
    X(onAuthTerminated, notifyAuthTerminated, (), ())                                                                  \
    X(onLobbyTerminated, notifyLobbyTerminated, (), ())                                                                \
    X(onAppEvent15, notifyAppEvent15, (), ())                                                                          \
    X(onFeatureVisibilityChanged, notifyFeatureVisibilityChanged, (const AppFeatureVisibility* previous), (previous))  \
    X(onClientSettingChanged, notifyClientSettingChanged, (int32_t value), (value))                                    \
    X(onBonusesUpdated, notifyBonusesUpdated, (uint64_t value), (value))                                               \
    X(onCashierNotice, notifyCashierNotice, (int64_t amount, const CashierBalanceItem* item), (amount, item))          \
    X(onInstantBonusesUpdated, notifyInstantBonusesUpdated, (), ())                                                    \
    X(onCashierCountersUpdated, notifyCashierCountersUpdated, (bool first, bool second), (first, second))              \
    X(onPointsBalanceChanged, notifyPointsBalanceChanged, (int64_t cents), (cents))                                    \
    X(onRewardsProgress, notifyRewardsProgress, (const RewardsProgressBars* bars, bool flag), (bars, flag))            \
    X(onRewardsModeChanged, notifyRewardsModeChanged, (), ())                                                          \
    X(onGlobalPublicationStateChanged, notifyGlobalPublicationStateChanged,                                            \
      (bool synchronized, bool first, bool failed), (synchronized, first, failed))                                     \
    X(onFeatureListUpdated, notifyFeatureListUpdated, (uint64_t mask1, uint64_t mask2), (mask1, mask2))                \
    X(onGlobalPublicationUpdated, notifyGlobalPublicationUpdated, (), ())                                              \
    X(onLobbyClientDataUpdated, notifyLobbyClientDataUpdated, (), ())                                                  \
    X(onGlobalPublicationLeafUpdated, notifyGlobalPublicationLeafUpdated, (), ())                                      \
    X(onClientSettingsChanged, notifyClientSettingsChanged, (), ())                                                    \
    X(onIceChanged, notifyIceChanged, (uint32_t a, uint32_t b, const char* text), (a, b, text))                        \
    X(onPromoImagesUpdated, notifyPromoImagesUpdated, (), ())                                                          \
    X(onCrossSellUpdated, notifyCrossSellUpdated, (), ())                                                              \
    X(onGlobalPublicationValue, notifyGlobalPublicationValue, (bool puzzleMode), (puzzleMode))                         \
    X(onPersistentStorageChanged, notifyPersistentStorageChanged, (const Observable* sender, uint32_t value),          \
      (sender, value))                                                                                                 \
    X(onUserInfoUpdated, notifyUserInfoUpdated, (const UserInfoItems* items), (items))                                 \
    X(onAvatarChanged, notifyAvatarChanged, (int32_t game, uint32_t avatar), (game, avatar))                           \
    X(onMiniGameEvent, notifyMiniGameEvent, (int32_t game, int32_t oldStatus, int32_t newStatus),                      \
      (game, oldStatus, newStatus))                                                                                    \
    X(onMiniGameStateChanged, notifyMiniGameStateChanged, (bool available), (available))                               \
    X(onMiniGameData, notifyMiniGameData, (const MiniGameCurrency& currency, int64_t amount), (currency, amount))      \
    X(onGlobalPublicationFlag, notifyGlobalPublicationFlag, (bool flag), (flag))                                       \
    X(onGlobalPublicationChanged, notifyGlobalPublicationChanged, (), ())                                              \
    X(onMoneySelectorChanged, notifyMoneySelectorChanged, (bool state), (state))                                       \
    X(onClientSwitch44Changed, notifyClientSwitch44Changed, (bool on), (on))                                           \
    X(onClientSwitch45Changed, notifyClientSwitch45Changed, (bool on), (on))                                           \
    X(onUnusedEvent46, notifyUnusedEvent46, (bool on), (on))                                                           \
    X(onClientSwitch47Changed, notifyClientSwitch47Changed, (bool on), (on))                                           \
    X(onClientSwitch48Changed, notifyClientSwitch48Changed, (bool on), (on))                                           \
    X(onLayoutWindowCountChanged, notifyLayoutWindowCountChanged, (int32_t count), (count))                            \
    X(onPlayerImagesOptionChanged, notifyPlayerImagesOptionChanged, (bool on), (on))                                   \
    X(onSoundOptionsChanged, notifySoundOptionsChanged, (), ())                                                        \
    X(onAnimationOptionsChanged, notifyAnimationOptionsChanged, (int32_t level), (level))                              \
    X(onFourColourDeckChanged, notifyFourColourDeckChanged, (bool on), (on))                                           \
    X(onTableFontOptionChanged, notifyTableFontOptionChanged, (), ())                                                  \
    X(onCardBackChanged, notifyCardBackChanged, (), ())                                                                \
    X(onTableLookChanged, notifyTableLookChanged, (), ())                                                              \
    X(onEmoticonsOptionChanged, notifyEmoticonsOptionChanged, (), ())                                                  \
    X(onLayoutMonitorModeChanged, notifyLayoutMonitorModeChanged, (bool on), (on))                                     \
    X(onLayoutManagementChanged, notifyLayoutManagementChanged, (bool on), (on))                                       \
    X(onCustomLayoutApplied, notifyCustomLayoutApplied, (const char* name), (name))                                    \
    X(onLayoutListChanged, notifyLayoutListChanged, (), ())                                                            \
    X(onServerInfoReceived, notifyServerInfoReceived, (), ())                                                          \
    X(onTableMessagesChanged, notifyTableMessagesChanged, (), ())                                                      \
    X(onLobbyModuleRecreated, notifyLobbyModuleRecreated, (), ())                                                      \
    X(onTimeZoneChanged, notifyTimeZoneChanged, (), ())                                                                \
    X(onWebTokenReceived, notifyWebTokenReceived, (int32_t type, const char* a, const char* b), (type, a, b))          \
    X(onAccountDetailsOpened, notifyAccountDetailsOpened, (), ())                                                      \
    X(onAccountDetailsClosed, notifyAccountDetailsClosed, (), ())                                                      \
    X(onSitGoStarterRegistration, notifySitGoStarterRegistration,                                                      \
      (SitGoStarterConnection * connection, int32_t a, int32_t b, int32_t c, const char* text, bool flag),             \
      (connection, a, b, c, text, flag))                                                                               \
    X(onUnusedEvent70, notifyUnusedEvent70, (), ())                                                                    \
    X(onPlayMoneyChanged, notifyPlayMoneyChanged, (), ())                                                              \
    X(onTableSideGamesOptionChanged, notifyTableSideGamesOptionChanged, (), ())                                        \
    X(onBduaUpdated, notifyBduaUpdated, (int32_t a, int32_t b), (a, b))                                                \
    X(onLobbyPropertyUpdated, notifyLobbyPropertyUpdated, (), ())                                                      \
    X(onTournBannerSizeChanged, notifyTournBannerSizeChanged, (), ())                                                  \
    X(onAppEvent76, notifyAppEvent76, (uint32_t id, bool blocked), (id, blocked))                                      \
    X(onNotesOptionsChanged, notifyNotesOptionsChanged, (const Observable* sender, const char* label), (sender, label)) \
    X(onNoteLabelsChanged, notifyNoteLabelsChanged, (const Observable* sender), (sender))                              \
    X(onTableChanged, notifyTableChanged, (const Observable* table), (table))                                          \
    X(onTablesArranged, notifyTablesArranged, (bool starting), (starting))                                             \
    X(onHotKeysChanged, notifyHotKeysChanged, (const Observable* table), (table))                                      \
    X(onLobbyEvent82, notifyLobbyEvent82, (), ())

class Broadcaster;

// Hears the application's notifications while attached to the one Broadcaster; each operation's
// default does nothing. Main thread only.
class Observer : public Observable
{
public:
    // attach: register at once.
    explicit Observer(bool attach = true);
    virtual ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // Safe when attached already.
    void attach();
    // Safe when not attached and after the Broadcaster has gone.
    void detach();
    bool isAttached() const;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define OBSERVER_OPERATION(on, notify, params, args) virtual void on params {}
    OBSERVER_NOTIFICATIONS(OBSERVER_OPERATION)
#undef OBSERVER_OPERATION
#pragma GCC diagnostic pop

private:
    std::weak_ptr<Broadcaster> broadcaster;
};

// The application-wide event hub: each raise calls the observers registered at its start, in
// ascending address order, skipping those that left meanwhile. Main thread only.
class Broadcaster
{
public:
    // PAssert ("gui/Broadcaster", 82) once released at exit.
    static Broadcaster& instance();

#define BROADCASTER_RAISE(on, notify, params, args)                                                                    \
    void notify params const                                                                                           \
    {                                                                                                                  \
        const std::set<Observer*> snapshot = observers;                                                                \
        for (Observer* observer : snapshot)                                                                            \
            if (observers.count(observer))                                                                             \
                observer->on args;                                                                                     \
    }
    OBSERVER_NOTIFICATIONS(BROADCASTER_RAISE)
#undef BROADCASTER_RAISE

    size_t observerCount() const { return observers.size(); }

private:
    friend class Observer;
    // The shared owner; created on first use.
    static std::shared_ptr<Broadcaster>& shared();

    std::set<Observer*> observers;
};

#endif
