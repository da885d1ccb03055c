#ifndef gui_blocklist_h_included
#define gui_blocklist_h_included

#include <cstdint>
#include <set>
#include <vector>

#include "plib/pstring.h"

// A list of user names blocked for the whole client (every table honours it), kept in section Block
// of user.ini under the list's name and an index. Main thread only.
class BlockList
{
public:
    explicit BlockList(const char* listName);

    // False for an empty name and for the current user's own name, whose chat is never hidden.
    bool contains(const char* userName) const;
    // Appends the name unless it is empty or contains is true.
    void add(const char* userName);
    // Removes every entry equal to the name.
    void remove(const char* userName);
    // Adds the names of user.ini (key listName + 0, 1, ...) up to the first missing or empty one.
    void load();
    // Writes every entry under listName + its index (each write saves user.ini).
    void save() const;

    const PString& getName() const { return name; }
    const std::vector<PString>& getEntries() const { return entries; }

private:
    PString keyOf(size_t index) const;

    PString name;
    std::vector<PString> entries; // in the order added
};

// The process-wide set of blocked image ids (0 is never stored).
std::set<uint32_t>& blockedImageSet();
// Removes a blocked id (raising Observer::onAppEvent76 with 0) or adds another (with 1); 0 does nothing.
void toggleBlockedImage(uint32_t imageId);
bool isBlockedImage(uint32_t imageId);

#endif
