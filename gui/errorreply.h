#ifndef gui_errorreply_h_included
#define gui_errorreply_h_included

#include <cstdint>

#include "plib/pstring.h"
#include "rovazuz2a/commmsgbody.h"

// The head every server reply to a request session begins with: a 2-byte signed code, 0 for
// success, and after any other code the server's zero-terminated text.
struct ErrorReply
{
    int16_t code = 0;
    PString text;

    // Reads the head and leaves the parser at the reply's own fields; a body that ends early is the
    // parser's PParserError.
    static ErrorReply parse(CommMsgParser& parser);
    bool failed() const { return code != 0; }
};

#endif
