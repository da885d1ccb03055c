#ifndef gui_systemhealth_h_included
#define gui_systemhealth_h_included

#include <cstdint>
#include <vector>

#include "gui/dialog.h"
#include "gui/waitdialog.h"
#include "plib/pstring.h"
#include "rovazuz2a/commclisubscr.h"

class PokerFeatureInter;

// The dialog shown while the lobby connects or its publication is out of step; opening it starts
// the system-health subscriber when none exists.
class ConnStateDialog : public WaitDialog
{
public:
    static constexpr int32_t networkResult = 256;

    ConnStateDialog(HtmlSignalInterface* owner, int32_t dialogId);

    const char* getTemplateId() const override { return "CONNECTION-STATE"; }
    // "network" reports 256 and "cancel" 0 to the owner; on opening, the subscriber and the focus.
    bool ProcessDialogEvent(int32_t event, const char* element) override;
};

// Listens to the operators' notice channel ("restart", or "restart.<locale>" for a locale other
// than 0) of "LobbyServerInstance" and shows a published notice in its own dialog (4097). At most
// one exists; it is made on the heap and released through unsubscribeSubscriber, which deletes it.
class SystemHealthSubscriber : public CommClientSubscriber, public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4097;
    static constexpr const char* serverObject = "LobbyServerInstance";

    // PAssert without the application module, its signal or its subscriber pool.
    SystemHealthSubscriber();
    ~SystemHealthSubscriber() override;

    // The current instance; null when none.
    static SystemHealthSubscriber* current();
    // The channel for a locale.
    static PString channelFor(uint32_t locale);

    void synchronized() override;
    bool closed(uint16_t errCode, const char* errMsg) override;
    // "MESSAGE": the notice text.
    void resolveVariable(PString& out, const char* name, const void* context) override;

    bool wasShown() const { return shown; }
    const PString& getNoticeText() const { return noticeText; }

private:
    bool shown = false;
    PString noticeText;
};

// Releases a subscription through the application's subscriber pool (deferred while a message is
// dispatched): unsubscribed when attached, desynchronized, and deleted by the pool when asked; the
// caller must not touch a deleted subscriber afterwards.
void unsubscribeSubscriber(CommClientSubscriber* subscriber, bool deleteIt);

// When a published feature item shows: its brand and site masks, the country list, and the names
// of its user-rule and game-rule lists.
struct FeatureItemConditions
{
    uint32_t brandMask = 0;
    uint32_t siteMask = 0;
    bool denyCountries = false;
    std::vector<PString> countries; // sorted byte-wise
    PString userRuleList;
    PString gameRuleList;
};

// A published feature entry: kind 1 always qualifies, kind 2 only for callers passing false.
struct FeatureEntry
{
    int32_t kind = 0;
    FeatureItemConditions conditions;
};

bool isFeatureItemVisible(const FeatureItemConditions& conditions);
bool isFeatureItemVisibleFor(const FeatureItemConditions& conditions, const PokerFeatureInter& game);
bool isFeatureEntryVisible(const FeatureEntry& entry, bool flag);
bool isFeatureEntryVisibleFor(const FeatureEntry& entry, const PokerFeatureInter& game, bool flag);

#endif
