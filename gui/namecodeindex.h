#ifndef gui_namecodeindex_h_included
#define gui_namecodeindex_h_included

#include <span>
#include <string>
#include <unordered_map>

#include "gui/countries.h"

// Codes found by a name or a code in any ASCII letter case. A text added twice keeps its first
// code, as a scan of the rows in the order added would find it.
class NameCodeIndex
{
public:
    void add(const char* text, const char* code);
    // Each row's name, then its code.
    void addRows(std::span<const NameCodeRow> rows);
    // "" for a null text or one not added.
    const char* find(const char* text) const;

private:
    std::unordered_map<std::string, const char*> codes;
};

#endif
