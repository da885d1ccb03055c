#include "gui/tournregisterqueue.h"

#include <algorithm>

#include "gui/tournframe.h"
#include "plib/perror.h"
#include "plib/plog.h"

namespace
{
const char* const sourceName = "gui/TournRegisterQueue.cpp";

std::unique_ptr<TournServerAddress> copyOf(const TournServerAddress* address)
{
    return address ? std::make_unique<TournServerAddress>(*address) : nullptr;
}

TournGameDescr::Fields withFlagWords(TournGameDescr::Fields fields, uint32_t flags, uint64_t flags2)
{
    using Elem = AppModule::TournRegisterQueue::TournRegisterQueueElem;
    fields.isSitAndGo = (flags & Elem::flagSitAndGo) != 0;
    fields.rebuys = (flags & Elem::flagRebuys) != 0;
    fields.exitWarningFlag = (flags2 & Elem::flag2Group) != 0;
    fields.zudaDodIdozi = (flags2 & Elem::flag2Zuda) != 0;
    fields.winTheButton = (flags2 & Elem::flag2WinTheButton) != 0;
    return fields;
}
}

using Elem = AppModule::TournRegisterQueue::TournRegisterQueueElem;

Elem::TournRegisterQueueElem(const TournGameDescr& source, uint32_t tournamentId_, uint32_t tournFlags_, bool shown_,
                             int32_t tournValue_, const TournServerAddress* address, uint64_t startTime_,
                             const TournRecordInfo& recordInfo_, uint64_t tournFlags2_)
    : TournGameDescr(source), tournamentId(tournamentId_), tournFlags(tournFlags_), tournValue(tournValue_),
      tournFlags2(tournFlags2_), recordInfo(recordInfo_), lite(false), shown(shown_), startTime(startTime_),
      serverAddress(copyOf(address))
{
}

Elem::TournRegisterQueueElem(uint32_t tournamentId_, uint32_t tournFlags_, bool shown_, int32_t tournValue_,
                             uint64_t startTime_, const TournServerAddress* address,
                             const TournRecordInfo& recordInfo_, uint64_t tournFlags2_)
    : TournGameDescr((tournFlags_ & flagSitAndGo) != 0, false, (tournFlags2_ & flag2Group) != 0, false),
      tournamentId(tournamentId_), tournFlags(tournFlags_), tournValue(tournValue_), tournFlags2(tournFlags2_),
      recordInfo(recordInfo_), lite(true), shown(shown_), startTime(startTime_), serverAddress(copyOf(address))
{
}

Elem::TournRegisterQueueElem(uint32_t tournamentId_, uint32_t tournFlags_, bool shown_, int32_t tournValue_,
                             const TournServerAddress* address, uint64_t startTime_,
                             const TournRecordInfo& recordInfo_, uint64_t tournFlags2_,
                             const TournGameDescr::Fields& fields, const char* name_)
    : TournGameDescr(withFlagWords(fields, tournFlags_, tournFlags2_)), tournamentId(tournamentId_),
      tournFlags(tournFlags_), tournValue(tournValue_), tournFlags2(tournFlags2_), recordInfo(recordInfo_),
      lite(false), shown(shown_), startTime(startTime_), serverAddress(copyOf(address))
{
    name.assign(name_ ? name_ : "");
}

Elem::TournRegisterQueueElem(const TournRegisterQueueElem& other)
    : TournGameDescr(other), tournamentId(other.tournamentId), tournFlags(other.tournFlags),
      tournValue(other.tournValue), tournFlags2(other.tournFlags2), recordInfo(other.recordInfo), lite(other.lite),
      shown(other.shown), startTime(other.startTime), serverAddress(copyOf(other.serverAddress.get()))
{
}

Elem::~TournRegisterQueueElem() = default;

std::unique_ptr<Elem> Elem::clone() const
{
    if (lite)
        return std::make_unique<Elem>(tournamentId, tournFlags, shown, tournValue, startTime, serverAddress.get(),
                                      recordInfo, 0);
    return std::make_unique<Elem>(*this, tournamentId, tournFlags, shown, tournValue, serverAddress.get(), startTime,
                                  recordInfo, 0);
}

std::unique_ptr<Elem> Elem::clone(uint32_t newTournamentId, bool newShown, const TournServerAddress* newAddress) const
{
    if (lite)
        return std::make_unique<Elem>(newTournamentId, tournFlags, newShown, tournValue, startTime, newAddress,
                                      recordInfo, tournFlags2);
    return std::make_unique<Elem>(*this, newTournamentId, tournFlags, newShown, tournValue, newAddress, startTime,
                                  recordInfo, tournFlags2);
}

void Elem::setFromTournData(const TournGameDescr& data)
{
    static_cast<TournGameDescr&>(*this) = data;
}

AppModule::TournRegisterQueue::TournRegisterQueue(AppModule& module_) : module(module_)
{
}

AppModule::TournRegisterQueue::~TournRegisterQueue() = default;

void AppModule::TournRegisterQueue::announce(int32_t windowMessage, uint32_t tournamentId)
{
    getLobbyModule();
    module.logNotAvailableOnce("the lobby's registered-tournaments refresh");
    module.notifyAllTournFrames(windowMessage, static_cast<int32_t>(tournamentId));
}

void AppModule::TournRegisterQueue::add(const TournRegisterQueueElem& entry)
{
    announce(windowMessageRegistered, entry.tournamentId);
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const auto& kept) { return kept->tournamentId == entry.tournamentId; });
    if (same != entries.end()) {
        // A lite entry knows less than the one kept, which may carry the full description.
        if (entry.lite)
            return;
        entries.erase(same);
        PLog("RT update %u %X %u", entry.tournamentId, entry.tournFlags, static_cast<unsigned>(entry.shown));
    }
    entries.push_back(std::make_unique<TournRegisterQueueElem>(entry));
    PLog("RT add %u %X %u", entry.tournamentId, entry.tournFlags, static_cast<unsigned>(entry.shown));
    module.logNotAvailableOnce("the lobby's registered-tournament notice");
}

void AppModule::TournRegisterQueue::remove(uint32_t tournamentId, int32_t kind)
{
    announce(windowMessageRegistered + kind, tournamentId);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& kept) { return kept->tournamentId == tournamentId; });
    if (found == entries.end())
        return;
    entries.erase(found);
    PLog("RT remove %u", tournamentId);
    module.logNotAvailableOnce("the lobby's registration-ended notice");
}

void AppModule::TournRegisterQueue::markShown(uint32_t tournamentId)
{
    for (const auto& entry : entries)
        if (entry->tournamentId == tournamentId) {
            entry->shown = true;
            PLog("RT shown %u", tournamentId);
            return;
        }
}

bool AppModule::TournRegisterQueue::contains(uint32_t tournamentId) const
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& entry) { return entry->tournamentId == tournamentId; });
}

bool AppModule::TournRegisterQueue::findServer(uint32_t tournamentId, PString& server, PString& serverObject,
                                               uint32_t& flags, uint64_t& flags2) const
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry->tournamentId == tournamentId; });
    if (found == entries.end() || !(*found)->getServerAddress())
        return false;
    const TournServerAddress& address = *(*found)->getServerAddress();
    server = address.server;
    serverObject = address.serverObject;
    flags = (*found)->tournFlags;
    flags2 = (*found)->tournFlags2;
    return true;
}

const AppModule::TournRegisterQueue::TournRegisterQueueElem& AppModule::TournRegisterQueue::at(size_t index) const
{
    if (index >= entries.size())
        throw PAssert("", sourceName, __LINE__);
    return *entries[index];
}

bool AppModule::TournRegisterQueue::isCloseSafe(size_t index, uint32_t& tournamentId) const
{
    const TournRegisterQueueElem& entry = at(index);
    tournamentId = entry.tournamentId;
    if (entry.tournFlags & TournRegisterQueueElem::flagNoWarning)
        return true;
    if (entry.startTime != 0 && entry.startTime < uint64_t{module.getLobbyTimeSeconds()} + closeWarningSeconds)
        return entry.shown;
    return entry.isSitAndGo ? entry.shown : true;
}

size_t AppModule::TournRegisterQueue::countOthers(uint32_t tournamentId) const
{
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return !entry->playMoney && entry->tournamentId != tournamentId;
    }));
}

bool AppModule::TournRegisterQueue::groupFlagAt(size_t index) const
{
    return at(index).exitWarningFlag;
}

void AppModule::TournRegisterQueue::clear()
{
    entries.clear();
}
