#ifndef gui_migration_h_included
#define gui_migration_h_included

#include <cstdint>

#include "gui/dialogparent.h"

class CommMsgParser;
class Dialog;
class RegulatorConnection;

// A regulated site named by its site flag (0x200 is this edition's own site).
using Sites = uint32_t;

// The state of one account migration to another regulated site. The lobby module owns the one
// object; each site's migration derives from it and starts its steps with
// RegulatorConnection::performMigration, whose replies reach onPerformReply (step 1) and
// onDeclineReply (step 0). The virtual operations keep this slot order. Main thread only.
class Migration
{
public:
    // connection: not owned, carries performMigration (none for a migration without one).
    Migration(RegulatorConnection* connection_, const DialogParentReference& parent_)
        : connection(connection_), parent(parent_)
    {
    }
    virtual ~Migration() = default;

    // Opens the migration's first dialog or wizard, or brings the open one to the front.
    virtual void start() = 0;
    // The user turned the migration down.
    virtual void decline() = 0;
    // A dialog of this migration signalled a result; true when the dialog was one of its own.
    virtual bool onDialogSignal(Dialog* dialog, int32_t code) = 0;
    // The reply to a step 1 request; text is null when the reply carried none. The parser stands
    // after the fields read, for a site that reads more.
    virtual void onPerformReply(CommMsgParser& reply, int32_t errorCode, const char* errorText) = 0;
    // The hooks, doing nothing here: the reply to a step 0 request, then the replies of the cashier's
    // migration requests.
    virtual void onDeclineReply(CommMsgParser&, int32_t, const char*) {}
    virtual void onInfoReply(CommMsgParser&, int32_t, const char*) {}
    virtual void onMigrateReply(CommMsgParser&, int32_t, const char*) {}
    virtual void onDepositReply(CommMsgParser&, int32_t, const char*) {}

protected:
    RegulatorConnection* connection;
    DialogParentReference parent;
};

#endif
