#include "gui/errorreply.h"

ErrorReply ErrorReply::parse(CommMsgParser& parser)
{
    ErrorReply reply;
    parser.parseINT16(reply.code);
    if (reply.code != 0)
        parser.parseStringP(reply.text);
    return reply;
}
