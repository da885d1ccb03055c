#ifndef casino_atf_xmllog_h_included
#define casino_atf_xmllog_h_included

#include <cstdint>

#include "plib/pfilehandle.h"
#include "plib/pstring.h"

// A log of message traffic in XML: each record is a time-stamped comment line followed by the
// message, one element a line, indented by nesting depth. Records are written with one write each;
// the log swallows its errors: it stays closed when it cannot be opened and closes for good on a
// failed write.
namespace Atf
{
// Appends folder (with a trailing separator; "/tablelogs/" when none is given), then "prefix-"
// when a prefix is given, the number, "-", the current time in seconds and ".txt".
void xmlLogFileName(uint64_t number, const char* prefix, const char* folder, PString& out);
// Creates or truncates the file, readable and writable by its owner only.
void xmlLogOpen(PPlainFile& file, const char* path);
void xmlLogClose(PPlainFile& file);
// direction: "in", "out" or another subtype, never null; type may be null; a reqId of 0 is left out.
void xmlLogWrite(PPlainFile& file, const char* message, const char* type, const char* direction, uint32_t reqId);
// The timer's handle and time-out (and tick count) go in after the message's first tag.
void xmlLogWriteTimer(PPlainFile& file, const char* message, uint32_t handle, uint32_t timeout, const char* direction);
void xmlLogWriteTimer(PPlainFile& file, const char* message, uint32_t handle, uint32_t timeout, uint64_t ticks,
                      const char* direction);
}

#endif
