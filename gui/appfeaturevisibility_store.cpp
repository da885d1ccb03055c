#include "gui/appfeaturevisibility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gui/clientsettings.h"
#include "gui/wyxpoker.h"
#include "plib/pblock.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr int bduaCount = 4;

// The whole file into body; PAssert on a short read (an empty file counts as one).
void readStore(FILE* file, CommMsgBody& body)
{
    struct stat st;
    PASSERT(fstat(fileno(file), &st) == 0);
    const size_t size = static_cast<size_t>(st.st_size);
    PASSERT(size > 0);
    PBlock bytes;
    PASSERT(fread(bytes.alloc(size), 1, size, file) == size);
    body._composeFixedBlock(bytes.ptr(), size);
}

// Writes the bytes to a temporary file in the same folder and renames it over the path, so a
// crash never leaves half a body. Nothing is written when the temporary file cannot be made; a
// short write raises PAssert.
void writeStore(const PString& path, const CommMsgBody& body)
{
    PString temporary(path);
    temporary.append(".XXXXXX");
    const int fd = mkostemp(temporary.p, O_CLOEXEC);
    if (fd < 0)
        return;
    const uint8_t* p = body._readPtr();
    size_t left = body._size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    const bool complete = left == 0 && fsync(fd) == 0;
    close(fd);
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        PASSERT(complete);
    }
}

// Sets each BDUA value to its byte of the packed value; true when one changed.
bool setBduaValues(int32_t packed)
{
    bool changed = false;
    for (int i = 0; i < bduaCount; ++i) {
        const int32_t value = (static_cast<uint32_t>(packed) >> (8 * i)) & 0xFF;
        if (targetingBduaValue(i) != value) {
            targetingBduaValue(i) = value;
            changed = true;
        }
    }
    return changed;
}

// How many user and game rule lists a holder has, for the run's account in the log.
void logListCounts(const char* where, AppFeatureVisibility& holder)
{
    PLog("%s %u user and %u game rule lists", where, static_cast<unsigned>(holder.getUserRules().allLists().size()),
         static_cast<unsigned>(holder.getGameRules().allLists().size()));
}
} // namespace

AppFeatureVisibility& AppFeatureVisibility::instance()
{
    static AppFeatureVisibility holder;
    static const bool restored = (app::restore(holder), true);
    (void)restored;
    // From the rules' first use on, the client settings answer the rules' switch keywords and hear
    // every rule change.
    ClientSettings::instance();
    return holder;
}

AppFeatureVisibility::AppFeatureVisibility() : Observer(true) {}

AppFeatureVisibility::AppFeatureVisibility(TargetingRuleSet&& users, TargetingRuleSet&& games)
    : Observer(false), userRules(std::move(users)), gameRules(std::move(games))
{
}

PString AppFeatureVisibility::storePath()
{
    PString path(AppModule::instance().getImageCachePath());
    path.append(storeFileName);
    return path;
}

size_t AppFeatureVisibility::collectFeatures(const PokerFeatureInter& game, std::vector<PString>& out,
                                             const char* prefix) const
{
    std::vector<PString> matching;
    gameRules.collectMatching(game, prefix, matching);
    out.clear();
    const size_t prefixLength = strlen(prefix);
    for (const PString& name : matching)
        if (userRules.evaluate(name.c_str(), 0) == 1)
            out.emplace_back(name.c_str() + prefixLength);
    return out.size();
}

void AppFeatureVisibility::notifyIfRules() const
{
    if (!userRules.isEmpty())
        Broadcaster::instance().notifyFeatureVisibilityChanged(nullptr);
}

void AppFeatureVisibility::onBduaUpdated(int32_t kind, int32_t packed)
{
    if (kind != bduaKind)
        return;
    AppModule::instance().setUserIniInt(bduaSection, bduaKey, packed);
    if (setBduaValues(packed))
        notifyIfRules();
}

void app::restore(AppFeatureVisibility& holder)
{
    try {
        const PString path = AppFeatureVisibility::storePath();
        if (FILE* file = fopen(path.c_str(), "rb")) {
            CommMsgBody body;
            try {
                readStore(file, body);
            } catch (...) {
                fclose(file);
                throw;
            }
            fclose(file);
            TargetingRuleSet::load(body, holder.getUserRules(), &holder.getGameRules());
            logListCounts("app::restore", holder);
        }
    } catch (const PError& err) {
        PLog("catch '%s' in app::restore", err.message());
    }
    const int32_t packed = AppModule::instance().getUserIniInt(AppFeatureVisibility::bduaSection,
                                                               AppFeatureVisibility::bduaKey, -1);
    if (packed != -1)
        setBduaValues(packed);
}

void app::store(const CommMsgBody& body)
{
    AppFeatureVisibility& holder = AppFeatureVisibility::instance();
    AppFeatureVisibility previous(std::move(holder.getUserRules()), std::move(holder.getGameRules()));
    holder.getUserRules() = TargetingRuleSet(TargetingRuleSet::kindUser);
    holder.getGameRules() = TargetingRuleSet(TargetingRuleSet::kindGame);
    TargetingRuleSet::load(body, holder.getUserRules(), &holder.getGameRules());
    logListCounts("app::store", holder);
    try {
        const PString path = AppFeatureVisibility::storePath();
        if (body._size() == 0)
            unlink(path.c_str());
        else
            writeStore(path, body);
    } catch (const PError& err) {
        PLog("catch '%s' in app::store", err.message());
    }
    Broadcaster::instance().notifyFeatureVisibilityChanged(&previous);
}

void app::loadSiteRules(const CommMsgBody& body)
{
    TargetingRuleSet::load(body, AppFeatureVisibility::instance().getSiteRules(), nullptr);
}
