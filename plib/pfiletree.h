#ifndef plib_pfiletree_h_included
#define plib_pfiletree_h_included

#include "plib/pstring.h"

// Whole-item file operations under PDirectory, on file-system paths (UTF-8 bytes). An item is a
// file, a link or a folder with everything below it. Links are never followed except where a
// function says so. Each returns false with errno telling why.
namespace PFileTree
{
// Removes the item; a link goes, not what it points to.
bool remove(const char* path);
// Copies source, following it when it is a link, to target, which must not exist yet. Below a
// copied folder, links are copied as links. Permissions (without set-id bits) and times are kept.
// A failure may leave part of the copy behind. A folder is never copied into itself (EINVAL).
bool copyToNew(const char* source, const char* target);
// Puts item in target's place in one step where the system allows it: a target of another kind
// (a file replaced by a folder, a folder by anything) is first moved aside and removed only once
// item is in place, so that a failure leaves the old target where it was.
bool replace(const char* item, const char* target);
// Copies source into target's place: the copy is made under a hidden name beside target and put
// in place by replace, so that a failure leaves the old target as it was and no partial copy.
bool copyOver(const char* source, const char* target);
// A name that no item has yet, in the folder of target: where a new target is prepared.
PString siblingName(const char* target);
}

#endif
