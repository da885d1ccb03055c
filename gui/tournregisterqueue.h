#ifndef gui_tournregisterqueue_h_included
#define gui_tournregisterqueue_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/tourngamedescr.h"
#include "gui/wyxpoker.h"
#include "plib/pstring.h"

struct TournServerAddress;

// The record that the registration flows pass through an entry unchanged (zeroed when the
// creator has none).
struct TournRecordInfo
{
    int32_t value = 0;
    PString text1;
    PString text2;
    bool flag = false;
};

// The tournaments and sit-and-gos the logged-in user is registered in, at most one entry per
// tournament id, in insertion order. Held by the application module; main thread only. Every
// change is logged ("RT add", "RT update", "RT remove", "RT shown").
class AppModule::TournRegisterQueue
{
public:
    class TournRegisterQueueElem;

    // Seconds ahead of the lobby time within which an unshown tournament needs a warning.
    static constexpr uint64_t closeWarningSeconds = 1860;
    // The window messages to the tournament windows: added, and removed (+ kind).
    static constexpr int32_t windowMessageRegistered = 9;

    explicit TournRegisterQueue(AppModule& module);
    ~TournRegisterQueue();
    TournRegisterQueue(const TournRegisterQueue&) = delete;
    TournRegisterQueue& operator=(const TournRegisterQueue&) = delete;

    // Stores a copy of the entry at the end; a full entry replaces one of the same id, a lite entry
    // never does (then nothing changes).
    void add(const TournRegisterQueueElem& entry);
    // Kind 0 a tournament, 1 a sit-and-go. An unknown id still reaches the tournament windows.
    void remove(uint32_t tournamentId, int32_t kind);
    // Only from 0 to 1; nothing for an unknown id.
    void markShown(uint32_t tournamentId);
    bool contains(uint32_t tournamentId) const;
    // False when absent or without server address; else the address's server and object names and
    // the entry's flags.
    bool findServer(uint32_t tournamentId, PString& server, PString& serverObject, uint32_t& flags,
                    uint64_t& flags2) const;
    // True when leaving the client needs no warning for the entry; PAssert for an index past the end.
    bool isCloseSafe(size_t index, uint32_t& tournamentId) const;
    // Entries of the money kind 0 with another id.
    size_t countOthers(uint32_t tournamentId) const;
    // The group flag of the entry's game description; PAssert for an index past the end.
    bool groupFlagAt(size_t index) const;
    void clear();

    size_t size() const { return entries.size(); }
    // PAssert for an index past the end.
    const TournRegisterQueueElem& at(size_t index) const;

private:
    // The lobby's registered-tournaments refresh hook, then the window message to every tournament window.
    void announce(int32_t windowMessage, uint32_t tournamentId);

    AppModule& module;
    std::vector<std::unique_ptr<TournRegisterQueueElem>> entries;
};

// One registration: the tournament's game description and what the registration flows keep of it.
// The entry owns its copy of the server address.
class AppModule::TournRegisterQueue::TournRegisterQueueElem : public TournGameDescr
{
public:
    // The description form: a copy of the source description.
    TournRegisterQueueElem(const TournGameDescr& source, uint32_t tournamentId, uint32_t tournFlags, bool shown,
                           int32_t tournValue, const TournServerAddress* address, uint64_t startTime,
                           const TournRecordInfo& recordInfo, uint64_t tournFlags2);
    // The lite form: a minimal description from the sit-and-go flag (flags bit 4) and the group flag
    // (flags2 bit 7), play money off.
    TournRegisterQueueElem(uint32_t tournamentId, uint32_t tournFlags, bool shown, int32_t tournValue,
                           uint64_t startTime, const TournServerAddress* address, const TournRecordInfo& recordInfo,
                           uint64_t tournFlags2);
    // The form from the description's fields; the sit-and-go (flags bit 4), rebuy (flags bit 17),
    // group (flags2 bit 7) and flags2 bits 20 and 21 come from the flag words.
    TournRegisterQueueElem(uint32_t tournamentId, uint32_t tournFlags, bool shown, int32_t tournValue,
                           const TournServerAddress* address, uint64_t startTime, const TournRecordInfo& recordInfo,
                           uint64_t tournFlags2, const TournGameDescr::Fields& fields, const char* name);
    TournRegisterQueueElem(const TournRegisterQueueElem& other);
    TournRegisterQueueElem& operator=(const TournRegisterQueueElem&) = delete;
    ~TournRegisterQueueElem() override;

    static constexpr uint32_t flagSitAndGo = 1u << 4;
    static constexpr uint32_t flagRebuys = 1u << 17;
    static constexpr uint32_t flagNoWarning = 1u << 20;
    static constexpr uint64_t flag2Group = uint64_t{1} << 7;
    static constexpr uint64_t flag2Zuda = uint64_t{1} << 20;
    static constexpr uint64_t flag2WinTheButton = uint64_t{1} << 21;

    // A heap copy keeping everything but flags2 (which becomes 0); lite stays lite.
    std::unique_ptr<TournRegisterQueueElem> clone() const;
    // A heap copy with another id, shown value and server address (copied); flags2 is kept.
    std::unique_ptr<TournRegisterQueueElem> clone(uint32_t newTournamentId, bool newShown,
                                                  const TournServerAddress* newAddress) const;
    // Overwrites the game description with the one of the lobby's tournament record before a
    // registration request.
    void setFromTournData(const TournGameDescr& data);
    // The lobby frame's choice of its second list.
    bool isSecondList() const { return (tournFlags2 & flag2Zuda) != 0; }

    // Null when the entry has none.
    const TournServerAddress* getServerAddress() const { return serverAddress.get(); }

    uint32_t tournamentId;
    uint32_t tournFlags;
    int32_t tournValue; // the creator's number; -1 from server notices
    uint64_t tournFlags2;
    TournRecordInfo recordInfo;
    bool lite;
    bool shown;
    uint64_t startTime; // seconds on the lobby server's clock; 0 unknown

private:
    std::unique_ptr<TournServerAddress> serverAddress;
};

#endif
