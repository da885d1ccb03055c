#include "rovazuz2a/commsmtp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/psocket.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commhttptext.h"

namespace
{
// The number at the start of a reply line; 0 for a line without one.
int replyCode(const PString& line)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    int code = 0;
    for (; isdigit(static_cast<unsigned char>(*p)) && code < 100000; ++p)
        code = code * 10 + (*p - '0');
    return code;
}

// A reply line that another line of the same reply follows: the code, then '-'.
bool continues(const PString& line)
{
    const char* p = line.c_str();
    while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    return p != line.c_str() && *p == '-';
}

// The message text with every line ended by CR LF and lines beginning with '.' doubled.
void appendDotStuffed(PString& out, const char* text, size_t length)
{
    const char* end = text + length;
    for (const char* line = text;;) {
        const char* lf = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* lineEnd = lf ? lf : end;
        if (lf && lineEnd > line && lineEnd[-1] == '\r')
            --lineEnd;
        if (line < lineEnd && *line == '.')
            out.appendChar('.');
        out.appendN(line, lineEnd - line).append("\r\n");
        if (!lf)
            return;
        line = lf + 1;
    }
}

struct Envelope
{
    const char* from;
    const std::vector<CommMail::MailAddress>* recipients;
    const char* text;
    size_t length;
};

void checkEnvelope(const Envelope& envelope)
{
    CommHttpText::checkLineText("CommSmtp", "the sender address", envelope.from);
    for (const CommMail::MailAddress& r : *envelope.recipients)
        CommHttpText::checkLineText("CommSmtp", "a recipient address", r.addr);
}

Envelope envelopeOf(const CommMail& mail, const PString& text)
{
    return Envelope{mail.from.addr.c_str(), &mail.recipients, text.c_str(), text.length()};
}

// One connection to the server: greeting and HELO when made, QUIT at the end.
class Session
{
public:
    Session(const PString& host, int32_t port, const PString& heloName, int timeoutMs) : reader(socket, timeoutMs)
    {
        if (!socket.setKeepAlive())
            PLog("CommSmtp: unable to enable keepAlive");
        socket.connect(host.c_str(), port & 0xFFFF);
        if (readReply() != 220)
            throw PInternalError(formatString("Unexpected SMTP prompt: %s", reply.c_str()).c_str());
        if (command(formatString("HELO %s\r\n", heloName.c_str())) != 250)
            throw PInternalError(formatString("Unexpected SMTP response to HELO: %s", reply.c_str()).c_str());
    }

    void transaction(const Envelope& envelope)
    {
        PLog("MAIL FROM:<%s>", envelope.from);
        if (command(formatString("MAIL FROM:<%s>\r\n", envelope.from)) != 250)
            fail("Unexpected SMTP response to MAIL FROM", reply);
        int sent = 0;
        for (const CommMail::MailAddress& r : *envelope.recipients) {
            if (r.skip) {
                PLog("<%s> is not sent", r.addr.c_str());
                continue;
            }
            PLog("RCPT TO:<%s>", r.addr.c_str());
            if (command(formatString("RCPT TO:<%s>\r\n", r.addr.c_str())) != 250)
                fail(formatString("Error relaying to %s", r.text.c_str()).c_str(), reply);
            ++sent;
        }
        if (!sent)
            fail("Invalid number of recipients", "No valid recipients");
        if (command("DATA\r\n") != 354)
            fail("Unexpected SMTP response to DATA", reply);
        PString data;
        appendDotStuffed(data, envelope.text, envelope.length);
        data.append("\r\n.\r\n");
        if (command(data) != 250)
            fail("Unexpected SMTP response to data sent", reply);
    }

    void reset(const char* caller)
    {
        if (command("RSET\r\n") == 250)
            PLog("%s: RSET Ok", caller);
        else
            PLog("%s: RSET failed: %s", caller, reply.c_str());
    }

    void quit()
    {
        command("QUIT\r\n");
        socket.close();
    }

private:
    [[noreturn]] static void fail(const char* what, const PString& detail)
    {
        throw _CommSmtpMailTransError(formatString("%s: %s", what, detail.c_str()).c_str());
    }

    int command(const PString& text)
    {
        socket.sendAll(text.c_str(), text.length());
        return readReply();
    }

    // Reads every line of one reply; the last one's number judges it.
    int readReply()
    {
        do
            reader.readLine(reply);
        while (continues(reply));
        return replyCode(reply);
    }

    PBaseSocket socket;
    CommSocketLineReader reader;
    PString reply;
};
} // namespace

void CommSmtp::init(const char* host_, int port_, const char* heloName_)
{
    host = host_;
    port = port_;
    heloName = heloName_;
}

void CommSmtp::sendMail(const CommMail& mail, int timeoutMs)
{
    PString text;
    mail.compose(text, false);
    sendMail(mail.from.addr.c_str(), mail.recipients, text.c_str(), text.length(), timeoutMs);
}

void CommSmtp::sendMail(const char* from, const std::vector<CommMail::MailAddress>& recipients, const char* text,
                        size_t length, int timeoutMs)
{
    CommHttpText::checkLineText("CommSmtp", "the HELO name", heloName);
    const Envelope envelope{from, &recipients, text, length};
    checkEnvelope(envelope);
    Session session(host, port, heloName, timeoutMs);
    try {
        session.transaction(envelope);
    } catch (const _CommSmtpMailTransError& e) {
        PLog("CommSmtp::sendMail: _CommSmtpMailTransError while sending mail: %s", e.message());
        session.reset("CommSmtp::sendMail");
        session.quit();
        throw;
    }
    session.quit();
}

int32_t CommSmtp::sendMultipleMails(const std::vector<CommMail>& mails, uint8_t* sentFlags, int timeoutMs)
{
    CommHttpText::checkLineText("CommSmtp", "the HELO name", heloName);
    std::vector<PString> texts(mails.size());
    for (size_t i = 0; i < mails.size(); ++i) {
        if (sentFlags && sentFlags[i])
            continue;
        mails[i].compose(texts[i], false);
        checkEnvelope(envelopeOf(mails[i], texts[i]));
    }
    Session session(host, port, heloName, timeoutMs);
    int32_t count = 0;
    const int n = static_cast<int>(mails.size());
    for (int i = 0; i < n; ++i) {
        if (sentFlags && sentFlags[i])
            continue;
        try {
            session.transaction(envelopeOf(mails[i], texts[i]));
        } catch (const _CommSmtpMailTransError& e) {
            PLog("CommSmtp::sendMultipleMails(...): _CommSmtpMailTransError while sending mail #%d of %d: %s", i + 1,
                 n, e.message());
            session.reset("CommSmtp::sendMultipleMails(...)");
            continue;
        }
        if (sentFlags)
            sentFlags[i] = 1;
        ++count;
    }
    session.quit();
    return count;
}
