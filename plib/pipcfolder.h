#ifndef plib_pipcfolder_h_included
#define plib_pipcfolder_h_included

#include "plib/pstring.h"

// The user's private folder for named IPC objects (event vizus, shared-memory key files): the two
// processes of a channel meet there, and no other user can reach what is in it.
class PIpcFolder
{
public:
    // "$XDG_RUNTIME_DIR/Kestrune", or "/tmp/Kestrune-<uid>" without an absolute runtime folder.
    // Made 0700 when missing; an existing one must be a folder of this user (a link is refused)
    // and is set back to 0700. PSystemError "Unable to create IPC folder <path>" otherwise.
    static PString folder();
    // The folder, "/", name.
    static PString path(const char* name);

    // Makes room for a new named object at path: removes what is there only when it belongs to
    // this user. 0 when the path is free, else the errno (EEXIST for another user's file).
    static int clearPath(const char* path);
};

#endif
