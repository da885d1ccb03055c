#ifndef gui_clicktolaunch_h_included
#define gui_clicktolaunch_h_included

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "plib/plog.h"

// One command of the click-to-launch table. Target is the object whose operations run the command
// (the application module; tests give their own).
template <class Target>
struct ClickToLaunchCommandT
{
    const char* name; // compared exactly, byte order
    // Runs with the whole received text when no argument follows or there is no argument handler.
    int32_t (Target::*plainHandler)(const char* text);
    // Runs with the argument [begin, end) when one follows the name.
    int32_t (Target::*argumentHandler)(const char* begin, const char* end);
    bool wholeRest; // the argument is the rest of the received text (segments and query)
    bool external;  // may run on behalf of the launch link
    bool early;     // the launch link may run it before the lobby takes links
};

// The parts of a click-to-launch text the dispatcher and the launch link read.
namespace ClickToLaunchText
{
// The path: the text before its first "?" (all of it without one).
std::string_view pathOf(std::string_view text);
// The first segment of a path after its leading "/" characters (empty when nothing is left).
std::string_view firstSegment(std::string_view path);
// The command segment of a launch link: after "kestrune" (any case), any further letters and
// "://". Empty when the link has no such scheme or no command.
std::string_view launchCommand(std::string_view url);
// The text after the edition's scheme "kestrunebe://" (any case); empty when the prefix does
// not match or nothing follows it.
std::string_view stripEditionScheme(std::string_view url);
// Index of the name in a table sorted by strcmp (binary search), or -1.
template <class Entry>
ptrdiff_t find(std::span<const Entry> table, std::string_view name)
{
    size_t low = 0, high = table.size();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (std::string_view(table[mid].name) < name)
            low = mid + 1;
        else
            high = mid;
    }
    return low < table.size() && std::string_view(table[low].name) == name ? static_cast<ptrdiff_t>(low) : -1;
}
}

// Where the dispatcher's log lines say they come from.
namespace ClickToLaunchLine
{
constexpr int empty = 11441;
constexpr int noPath = 11447;
constexpr int unknown = 11455;
constexpr int found = 11473;
constexpr int argument = 11489;
constexpr int plain = 11496;
}

class AppModule;
using ClickToLaunchCommand = ClickToLaunchCommandT<AppModule>;
// The application's commands, sorted by name in byte order.
constexpr size_t deepLinkCommandCount = 67;
extern const ClickToLaunchCommand deepLinkCommandTable[deepLinkCommandCount];

// Finds a command (logged "c2l { index } @ line" when found); null when there is none.
template <class Target>
const ClickToLaunchCommandT<Target>* findClickToLaunch(std::span<const ClickToLaunchCommandT<Target>> table,
                                                       std::string_view name)
{
    const ptrdiff_t index = ClickToLaunchText::find(table, name);
    if (index < 0)
        return nullptr;
    PLog("c2l { %i } @ %i", static_cast<int>(index), ClickToLaunchLine::found);
    return &table[index];
}

// Runs a click-to-launch text on the target: the handler's result (1 handled, the lobby comes
// forward; -1 handled; 0 not handled), -1 for an empty text, 0 when nothing ran. Source 1 (the
// launch link) runs only the commands marked external.
template <class Target>
int32_t dispatchClickToLaunch(Target& target, std::span<const ClickToLaunchCommandT<Target>> table,
                              const char* text, int32_t source)
{
    if (!text || !*text) {
        PLog("~c2l { %s } @ %i", "", ClickToLaunchLine::empty);
        return -1;
    }
    const std::string_view full(text);
    const std::string_view path = ClickToLaunchText::pathOf(full);
    const std::string_view name = ClickToLaunchText::firstSegment(path);
    if (name.empty()) {
        PLog("~c2l { %s } @ %i", text, ClickToLaunchLine::noPath);
        return 0;
    }
    const ClickToLaunchCommandT<Target>* command = findClickToLaunch(table, name);
    if (!command) {
        PLog("~c2l { %.*s } @ %i", static_cast<int>(path.size()), path.data(), ClickToLaunchLine::unknown);
        return 0;
    }
    if (source == 1 && !command->external)
        return 0;
    if (command->argumentHandler) {
        const std::string_view afterName = path.substr(static_cast<size_t>(name.data() + name.size() - path.data()));
        const std::string_view argument = ClickToLaunchText::firstSegment(afterName);
        if (!argument.empty()) {
            const char* end = command->wholeRest ? full.data() + full.size() : argument.data() + argument.size();
            const int32_t result = (target.*command->argumentHandler)(argument.data(), end);
            PLog("c2l { ? %.*s } -> %i @ %i", static_cast<int>(argument.size()), argument.data(), result,
                 ClickToLaunchLine::argument);
            return result;
        }
    }
    if (!command->plainHandler)
        return 0;
    const int32_t result = (target.*command->plainHandler)(text);
    PLog("c2l { ? %s } -> %i @ %i", text, result, ClickToLaunchLine::plain);
    return result;
}

#endif
