#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "gui/clearhistoryfolderthread.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_locale.h"
#include "gui/i18n/i18n_markup.h"
#include "gui/i18n/i18n_str.h"
#include "gui/instanthandhistorywindow.h"
#include "gui/localhistoryitem.h"
#include "gui/simplesignal.h"
#include "gui/table.h"
#include "gui/wyxpoker_signal.h"
#include "plib/pdirectory.h"
#include "plib/perror.h"
#include "plib/pfopen.h"
#include "plib/plog.h"
#include "plib/ptime.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
constexpr int32_t timerIdHistoryFlush = 4;
constexpr int32_t defaultKeepDays = 30;
// What a user name may not bring into a folder name.
constexpr char userFolderFiltered[] = "<>:\"/\\|;,.*? ";
constexpr unsigned char utf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr char handSeparator[] = "\n\n\n";

struct ByHandId
{
    using is_transparent = void;
    static uint64_t idOf(uint64_t id) { return id; }
    static uint64_t idOf(const std::unique_ptr<AppModule::LocalHistoryItemEx>& item) { return item->handId; }
    template<class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return idOf(a) < idOf(b);
    }
};

// The logged-in user's name without the characters no folder name may hold.
PString userFolderName(const PString& userName)
{
    PString utf8;
    i18nToUtf8(utf8, userName.c_str());
    PString name;
    for (const char* p = utf8.c_str(); *p; ++p)
        if (!strchr(userFolderFiltered, *p))
            name.appendChar(*p);
    return name;
}

// The table's file title as one file name: a path separator in it (a table name may hold one)
// would lead the hand out of the target folder.
PString fileNameOf(const PString& fileTitle)
{
    PString utf8;
    i18nToUtf8(utf8, fileTitle.c_str());
    PString name;
    for (const char* p = utf8.c_str(); *p; ++p)
        name.appendChar(*p == '/' || *p == '\\' ? '_' : *p);
    return name;
}

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
}

struct AppModule::HistoryStore
{
    std::vector<std::unique_ptr<LocalHistoryItemEx>> pending; // in arrival order
    std::set<std::unique_ptr<LocalHistoryItemEx>, ByHandId> stored;
    std::unique_ptr<Timer> flushTimer;
    std::vector<MyCardsRecord> myCards;
    InstantHandHistoryWindow* window = nullptr;
    uint32_t storeCounter = 0; // stores that reached the file step
};

AppModule::HistoryStore* AppModule::newHistoryStore()
{
    return new HistoryStore;
}

void AppModule::HistoryStoreDeleter::operator()(HistoryStore* store) const
{
    delete store;
}

void AppModule::setInstantHandHistoryWindow(InstantHandHistoryWindow* window)
{
    history->window = window;
}

void AppModule::addHistoryItem(const LocalHistoryItem& hand, std::vector<PString>& lines, bool delay)
{
    auto& pending = history->pending;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [&](const auto& item) { return item->handId == hand.handId; });
    const bool existing = found != pending.end();
    if (!existing) {
        pending.push_back(std::make_unique<LocalHistoryItemEx>());
        found = pending.end() - 1;
    }
    LocalHistoryItemEx& item = **found;
    item.handId = hand.handId;
    item.tableId = hand.tableId;
    item.title = hand.title;
    item.fileTitle = hand.fileTitle;
    if (item.tableName.isEmpty())
        item.tableName = hand.tableName;
    if (item.tournName.isEmpty())
        item.tournName = hand.tournName;
    item.text = hand.text;
    item.text2 = hand.text2;
    item.body.copyFrom(hand.body);
    item.date = hand.date;
    if (existing || !delay) {
        item.lines.swap(lines);
        storeHistoryItem(static_cast<size_t>(found - pending.begin()));
        return;
    }
    item.lines.insert(item.lines.end(), lines.begin(), lines.end());
    item.arrivalTick = getSystemTicksMs();
    if (!moduleSignal)
        throw PAssert("", sourceName, __LINE__);
    if (history->flushTimer) {
        moduleSignal->killTimer(history->flushTimer.get());
        history->flushTimer.reset();
    }
    storeAgedHistoryItems();
    history->flushTimer = std::make_unique<Timer>(moduleSignal.get(), timerIdHistoryFlush);
    moduleSignal->setTimer(history->flushTimer.get(), historyFlushDelayMs);
}

void AppModule::storeAgedHistoryItems()
{
    auto& pending = history->pending;
    const uint32_t now = getSystemTicksMs();
    for (size_t i = 0; i < pending.size();) {
        if (now - pending[i]->arrivalTick > historyHoldMs)
            storeHistoryItem(i); // the next item moved to index i
        else
            ++i;
    }
}

bool AppModule::onHistoryFlushTimer(Timer* timer)
{
    if (!timer || timer != history->flushTimer.get())
        return false;
    std::unique_ptr<Timer> gone = std::move(history->flushTimer);
    moduleSignal->killTimer(gone.get());
    gone.reset();
    storeAgedHistoryItems();
    return true;
}

void AppModule::forEachKeptHandBody(const std::function<void(CommMsgBody&)>& visit)
{
    for (const auto& item : history->pending)
        visit(item->body);
    for (const auto& item : history->stored)
        visit(item->body);
}

void AppModule::deleteHistoryItems()
{
    history->pending.clear();
    history->stored.clear();
}

void AppModule::deleteHistoryFlushTimer()
{
    history->flushTimer.reset();
}

size_t AppModule::countPendingHistoryItems() const
{
    return history->pending.size();
}

size_t AppModule::countStoredHands() const
{
    return history->stored.size();
}

const AppModule::LocalHistoryItemEx* AppModule::findStoredHand(uint64_t handId) const
{
    auto found = history->stored.find(handId);
    return found == history->stored.end() ? nullptr : found->get();
}

void AppModule::storeHistoryItem(size_t index)
{
    auto& pending = history->pending;
    if (index >= pending.size())
        throw PAssert("", sourceName, __LINE__);
    std::unique_ptr<LocalHistoryItemEx> taken = std::move(pending[index]);
    pending.erase(pending.begin() + static_cast<ptrdiff_t>(index));
    const uint64_t handId = taken->handId;
    auto [at, inserted] = history->stored.insert(std::move(taken));
    if (!inserted)
        return; // stored once only; the second copy goes with taken
    const LocalHistoryItemEx& item = **at;
    dropMyCards(handId);
    bool evicted = false;
    while (history->stored.size() > maxStoredHands) {
        const uint64_t smallest = (*history->stored.begin())->handId;
        evicted = evicted || smallest == handId;
        history->stored.erase(history->stored.begin());
        if (history->window)
            history->window->historyItemRemoved(smallest);
    }
    if (evicted)
        return;
    if (history->window)
        history->window->historyItemAdded(item.title, handId);
    else
        logNotAvailableOnce("the instant hand-history window");
    notifyReplayTables(tableSignalHandStored, PString());
    if (getUserOption("SaveMyHands") == 0 || item.text2.isEmpty())
        return;
    try {
        writeHistoryFile(item);
    }
    catch (const PError& e) {
        PLog("catch '%s' in storeHistoryItem", e.message());
    }
}

void AppModule::locateHistoryFile(const LocalHistoryItemEx& item, PString& path)
{
    if (handHistoryPath.isEmpty()) {
        handHistoryPath = userDataPath;
        handHistoryPath.append("HandHistory/");
        setVizuOptionString("SaveMyHandsPath", handHistoryPath.c_str());
    }
    PDirectory::makeDir(handHistoryPath.c_str(), &i18nUtf8Encoding);
    PString target(handHistoryPath);
    const PString userFolder = userFolderName(userName);
    if (!userFolder.isEmpty()) {
        target.append(userFolder);
        target.append("/");
        PDirectory::makeDir(target.c_str(), &i18nUtf8Encoding);
    }
    int32_t days = getVizuOptionInt("KeepHands", defaultKeepDays);
    if (days < 1)
        days = defaultKeepDays;
    if (history->storeCounter % historyCleanerPeriod == 0)
        startHistoryFolderCleaner(target, days, "HH");
    ++history->storeCounter;
    path = target;
    path.append(formatString("HH%04u%02u%02u ", item.date & 0xFFFF, (item.date >> 16) & 0xFF, item.date >> 24));
    path.append(fileNameOf(item.fileTitle));
}

void AppModule::writeHistoryFile(const LocalHistoryItemEx& item)
{
    PString path;
    locateHistoryFile(item, path);
    std::unique_ptr<FILE, FileCloser> file(plib_fopen(path.c_str(), "a"));
    if (!file) {
        PLog("Open file error: '%s'", path.c_str());
        return;
    }
    PString marked;
    assignWithCurrencyMarkup(marked, item.text.c_str(), i18nCurrentLocale);
    PString text;
    i18nToUtf8(text, marked.c_str());
    text.append(handSeparator);
    if (fseek(file.get(), 0, SEEK_END) == 0 && ftell(file.get()) == 0)
        fwrite(utf8ByteOrderMark, 1, sizeof utf8ByteOrderMark, file.get());
    fwrite(text.c_str(), 1, strlen(text.c_str()), file.get());
}

void AppModule::startHistoryFolderCleaner(const PString& folder, int32_t days, const char* prefix)
{
    new ClearHistoryFolderThread(folder, getLobbyTimeSeconds(), days, prefix);
}

void AppModule::storeMyCards(int32_t count, const MyCard* cards, uint64_t handId)
{
    if (count <= 0)
        return;
    dropMyCards(handId);
    MyCardsRecord record;
    record.count = std::min(count, maxMyCards);
    record.handId = handId;
    std::copy(cards, cards + record.count, record.cards);
    history->myCards.push_back(std::move(record));
}

AppModule::MyCardsRecord* AppModule::findMyCards(uint64_t handId)
{
    auto& records = history->myCards;
    auto found = std::find_if(records.begin(), records.end(),
                              [=](const MyCardsRecord& record) { return record.handId == handId; });
    return found == records.end() ? nullptr : &*found;
}

void AppModule::swapMyCardsData(std::vector<PBlock>& data, uint64_t handId)
{
    if (MyCardsRecord* record = findMyCards(handId))
        record->data.swap(data);
}

void AppModule::dropMyCards(uint64_t handId)
{
    auto& records = history->myCards;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [=](const MyCardsRecord& record) { return record.handId == handId; }),
                  records.end());
}

uint32_t AppModule::historyLocale(const char* key)
{
    const int32_t locale = getVizuOptionInt(key, -1);
    return locale >= 0 && i18nIsLocaleEnabled(static_cast<uint32_t>(locale)) ? static_cast<uint32_t>(locale)
                                                                              : i18nCurrentLocale;
}

void AppModule::setHistoryLocale(const char* key, uint32_t locale, uint32_t current)
{
    if (!i18nIsLocaleEnabled(locale))
        setUserIniString("VizuOption", key, nullptr);
    else if (locale != current)
        setVizuOptionInt(key, static_cast<int32_t>(locale));
}

uint32_t AppModule::getHandHistoryLocale()
{
    return historyLocale("HHLocale");
}

uint32_t AppModule::getTournSummaryLocale()
{
    return historyLocale("TSLocale");
}

void AppModule::setHandHistoryLocale(uint32_t locale)
{
    setHistoryLocale("HHLocale", locale, getHandHistoryLocale());
}

void AppModule::setTournSummaryLocale(uint32_t locale)
{
    setHistoryLocale("TSLocale", locale, getTournSummaryLocale());
}
