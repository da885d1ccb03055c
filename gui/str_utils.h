#ifndef gui_str_utils_h_included
#define gui_str_utils_h_included

#include <map>
#include <memory>
#include <vector>

#include "plib/pstring.h"

// Orders texts by PString::compareIgnoreCase (ASCII letters without regard to case).
struct PStringIgnoreCaseLess
{
    using is_transparent = void;
    bool operator()(const PString& a, const PString& b) const { return less(a.c_str(), b.c_str()); }
    bool operator()(const PString& a, const char* b) const { return less(a.c_str(), b); }
    bool operator()(const char* a, const PString& b) const { return less(a, b.c_str()); }
    static bool less(const char* a, const char* b) { return PString::compareIgnoreCase(a, b) < 0; }
};

// The suffix ordering: texts compared from their last bytes backwards, bytes as signed 8-bit
// values; a proper suffix orders before the longer text. Values sharing an ending sit together.
// A missing (null) text is a PAssert of "gui/str_utils", line 151.
bool suffixOrderLess(const char* a, const char* b);

struct PStringSuffixLess
{
    using is_transparent = void;
    bool operator()(const PString& a, const PString& b) const { return suffixOrderLess(a.c_str(), b.c_str()); }
    bool operator()(const PString& a, const char* b) const { return suffixOrderLess(a.c_str(), b); }
    bool operator()(const char* a, const PString& b) const { return suffixOrderLess(a, b.c_str()); }
};

// A table of rule lists by name, names ordered ignoring case (Banner and banner name one list).
// Each list owns its rules in the order they were added; a list exists only with a first rule.
template <class Rule>
class RuleTable
{
public:
    using List = std::vector<std::unique_ptr<Rule>>;
    using Map = std::map<PString, List, PStringIgnoreCaseLess>;

    // Appends the rule to the list of that name, found ignoring case or created.
    void append(const char* name, std::unique_ptr<Rule> rule)
    {
        auto found = lists.find(name);
        if (found == lists.end())
            found = lists.emplace(PString(name), List()).first;
        found->second.push_back(std::move(rule));
    }
    const List* find(const char* name) const
    {
        auto found = lists.find(name);
        return found == lists.end() ? nullptr : &found->second;
    }
    // Destroys every rule of every list, in name order, then the names.
    void clear()
    {
        for (auto& entry : lists)
            entry.second.clear();
        lists.clear();
    }
    bool empty() const { return lists.empty(); }
    const Map& all() const { return lists; }

private:
    Map lists;
};

#endif
