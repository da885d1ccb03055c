#ifndef rovazuz2a_commsmtp_h_included
#define rovazuz2a_commsmtp_h_included

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plib/pstring.h"
#include "rovazuz2a/commmail.h"

// Delivers mail to one SMTP server over plain SMTP (HELO, MAIL FROM, RCPT TO, DATA, QUIT). Every
// call opens and closes its own connection, so one object serves calls from several threads.
// timeoutMs bounds each wait for a reply line; 0 waits without limit.
class CommSmtp
{
public:
    CommSmtp() = default;

    void init(const char* host_, int port_, const char* heloName_);

    // Sends the mail composed without its Bcc line to every recipient not marked skip. Returns once
    // the server accepted it; raises _CommSmtpMailTransError when the server refused the mail,
    // PInternalError for a refused greeting or HELO and for a CR or LF in the HELO name or an
    // envelope address, PSystemError for the socket's failures and "Socket time out".
    void sendMail(const CommMail& mail, int timeoutMs);
    // The same with ready-made message text.
    void sendMail(const char* from, const std::vector<CommMail::MailAddress>& recipients, const char* text,
                  size_t length, int timeoutMs);
    // Sends the mails over one connection; a mail the server refuses is skipped. sentFlags is null
    // or one byte per mail: mails whose byte is set are not sent, and each mail sent gets 1.
    // Returns the number of mails sent.
    int32_t sendMultipleMails(const std::vector<CommMail>& mails, uint8_t* sentFlags, int timeoutMs);

private:
    PString host;
    int32_t port = -1;
    PString heloName;
};

#endif
