#ifndef gui_authserverconn_closetable_h_included
#define gui_authserverconn_closetable_h_included

#include <cstdint>

#include "plib/pstring.h"

class CommMsgBody;

// What the report of a close code (2 with its sub-code, 3852, and the codes without a handling of
// their own) asks of the connection: the step to take and, for a text, the page-ready text that
// replaces the server's message.
struct CloseReport
{
    enum Step
    {
        showMessage,        // show text, else the server's message
        authErrorDialog,    // the credentials-refused dialog (2/2); the message when it cannot open
        translateError,     // the template server's text of value (category 1)
        regulatoryNotice,   // text as message 4126, once
        accountClosed,      // text as message 4125, once
        moveToLicence,      // the account to licence value
        reconnectLobby,     // the lobby's main connection connects again
        transferQuestion,   // the question 4129
        transferWait,       // the wait dialog 4130, then transferNow
        transferNow,        // the session-transfer mark, then a reconnection
        migrationCheck,     // 3852: the migration wizard may take it (flag: the server's BOOL)
    };

    Step step = showMessage;
    PString text;
    uint32_t value = 0;
    bool flag = false;
};

// The site flag of the regulated site this client is built for.
uint32_t clientSiteFlag();

// Reads a close body of code 2 or 3852 (other codes, a null body and a body that cannot be read
// give the plain report) for a client built for ownSiteFlag.
CloseReport readCloseReport(int32_t code, const CommMsgBody* body, uint32_t ownSiteFlag);

#endif
