#include "gui/sessionlog.h"

#include <cstdio>

#include "gui/wyxpoker.h"
#include "plib/plog.h"

void SessionLog::sent(uint32_t msgId) const
{
    PLog("<- MSG_%u", msgId);
}

void SessionLog::received(uint32_t msgId) const
{
    PLog("-> MSG_%u", msgId);
}

void SessionLog::error(uint32_t msgId, int code, const char* text) const
{
    PLog("MSG_%u error %i '%s'", msgId, code, text ? text : "");
}

void SessionLog::unexpected(uint32_t msgId) const
{
    PLog("unexpected %s message 0x%x", className, msgId);
}

void SessionLog::caught(const PError& err, uint32_t msgId) const
{
    char number[sizeof "(0xffffffff)"];
    snprintf(number, sizeof number, "(0x%x)", msgId);
    PString line("catch '");
    line.append(err.message()).append("' in ").append(className).append("::processMessage").append(number);
    if (AppModule* module = AppModule::instanceOrNull())
        module->logAndReportErrorText(line.c_str());
    else
        PLog("%s", line.c_str());
}

ErrorReply SessionLog::readErrorReply(uint32_t msgId, CommMsgParser& parser) const
{
    ErrorReply reply = ErrorReply::parse(parser);
    if (reply.failed())
        error(msgId, reply.code, reply.text.c_str());
    return reply;
}
