#ifndef gui_connectionsetup_h_included
#define gui_connectionsetup_h_included

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "plib/pstring.h"
#include "rovazuz2a/commrtablerules.h"

// What the module's connection set-up hands to the routing table and the client thread manager, in the
// order it is handed: built from the settings first, then applied.
struct ConnectionSetup
{
    using Option = std::pair<PString, PString>;

    std::vector<CommRule> rules;
    std::vector<Option> tableOptions;   // routing table
    std::vector<Option> managerOptions; // client thread manager
    std::vector<std::pair<PString, int32_t>> locationPriorities;
    PString certificateFolder; // below the resources folder
    PString serverName;        // the name the servers' certificates must bear

    // The rule's servers: each address once (the first entry wins); a non-empty location joins the set.
    class ServerList
    {
    public:
        void add(const PString& address, int32_t weight, const PString& location);
        bool empty() const { return targets.empty(); }
        // Takes the entries into a rule of that pattern.
        CommRule takeRule(const char* pattern);
        const std::set<PString>& locationSet() const { return locations; }

    private:
        std::vector<CommRuleTarget> targets;
        std::set<PString> seen;
        std::set<PString> locations;
    };

    // A decoded Fibre text: an optional "@<weight>;" and host entries separated by ";"; false when the
    // weight prefix is invalid.
    static bool addFibreList(ServerList& list, const char* text);
    // Every space-separated host of the value as "wyxssl0://" host ":" port.
    static void addHosts(ServerList& list, const char* hosts, const PString& port, int32_t weight,
                         const PString& location);
};

#endif
