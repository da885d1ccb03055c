#include "gui/clearhistoryfolderthread.h"


#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/ustring.h"
#include "gui/simplesignal.h"
#include "gui/wyxpoker.h"
#include "plib/pdirectory.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/ptime.h"

namespace
{
// Only the prefix and the eight date digits decide.
constexpr size_t comparedUnits = 10;
constexpr uint32_t secondsPerDay = 86400;

ustring unitsOf(const char* utf8)
{
    ustring units;
    i18nUtf8ToUni(units, utf8);
    return units;
}
}

ClearHistoryFolderThread::ClearHistoryFolderThread(const PString& folder_, uint32_t referenceTime_, int32_t days_,
                                                   const char* prefix_, DeferStart)
    : folder(folder_), referenceTime(referenceTime_), days(days_), prefix(prefix_), lowerBound(prefix_)
{
    lowerBound.append("20010101");
}

ClearHistoryFolderThread::ClearHistoryFolderThread(const PString& folder_, uint32_t referenceTime_, int32_t days_,
                                                   const char* prefix_)
    : ClearHistoryFolderThread(folder_, referenceTime_, days_, prefix_, DeferStart{})
{
    start();
}

ClearHistoryFolderThread::~ClearHistoryFolderThread() = default;

PString ClearHistoryFolderThread::cutoffName(const char* prefix, uint32_t referenceTime, int32_t days)
{
    const uint32_t cutoff = referenceTime - static_cast<uint32_t>(days) * secondsPerDay;
    unsigned year = 0, month = 0, day = 0;
    tm local;
    if (plib_localtime(static_cast<time_t>(cutoff), &local)) {
        year = static_cast<unsigned>(local.tm_year + 1900);
        month = static_cast<unsigned>(local.tm_mon + 1);
        day = static_cast<unsigned>(local.tm_mday);
    }
    PString name(prefix);
    name.append(formatString("%04u%02u%02u", year, month, day));
    return name;
}

void ClearHistoryFolderThread::clean()
{
    // Before the first lobby time update the cutoff would lie in 2106 and take every dated file.
    if (referenceTime == noReferenceTime) {
        PLog("ClearHistoryFolderThread: no lobby time, nothing cleaned");
        return;
    }
    PDirectory dir(&i18nUtf8Encoding);
    if (!dir.first(folder.c_str()))
        return;
    const ustring lower = unitsOf(lowerBound.c_str());
    const ustring upper = unitsOf(cutoffName(prefix.c_str(), referenceTime, days).c_str());
    do {
        if (dir.isDirectory())
            continue;
        PString name;
        dir.getName(name);
        const ustring units = unitsOf(name.c_str());
        if (PUniString::compareN(units.c_str(), lower.c_str(), comparedUnits) > 0 &&
            PUniString::compareN(units.c_str(), upper.c_str(), comparedUnits) < 0) {
            PLog("Deleting file '%s'...", name.c_str());
            PString path(folder);
            path.append(name);
            if (!PDirectory::removeFile(path.c_str(), &i18nUtf8Encoding))
                PLog("Error: Delete file has failed");
        }
    } while (dir.next());
}

void ClearHistoryFolderThread::run()
{
    try {
        clean();
    }
    catch (const PError& e) {
        PLog("catch '%s' in ClearHistoryFolderThread", e.message());
    }
    catch (...) {
        PLog("catch ... in ClearHistoryFolderThread");
    }
    // Nothing touches the object after this: the main loop deletes it.
    AppModule::postAsyncDelete(new AsyncDeleteSignalMessage(this));
}
