#ifndef protocols_viruv_tableclientprotocols_thin_dispatch_h_included
#define protocols_viruv_tableclientprotocols_thin_dispatch_h_included

#include <cstdint>
#include <span>

#include "plib/pstring.h"
#include "protocols/atfvalidator.h"
#include "rovazuz2a/commmsgbody.h"

// The validating read of any table message by its protocol ("player" or "publication") and id.
namespace TableClientProtocols
{
// One message of the two protocols and its validating read.
struct TableMessageRow
{
    const char* protocol;
    uint32_t msgId;
    const char* msgName;
    void (*validateBody)(CommMsgParser& parser, AtfValidator* validator, PString& report);
};

// Every message of both protocols, "player" first, each protocol by ascending id.
std::span<const TableMessageRow> tableMessageRows();

// Runs the validating read of the message that protocol (compared exactly) and msgId name and
// gives true; false, reading nothing, for a protocol or id that names none. A PParserError of the
// read passes to the caller.
bool validateTableMessage(const char* protocol, uint32_t msgId, CommMsgParser& parser, AtfValidator* validator,
                          PString& report);
}

#endif
