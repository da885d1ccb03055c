#include "rovazuz2a/commmail.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "plib/perror.h"
#include "plib/pthread.h"
#include "plib/ptime.h"
#include "rovazuz2a/commhttptext.h"
#include "rovazuz2a/commsslbase64.h"

const char* const CommMail::encodingLabels[5] = {"8bit", "7bit", "quoted-printable", "base64", "binary"};

// Draws the boundaries of one message from one seed.
class _CommMailBoundary
{
public:
    explicit _CommMailBoundary(uint32_t seed) : state(seed) {}

    void draw(PString& out)
    {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        out.assign("------");
        for (int i = 0; i < 32; ++i) {
            state = state * 214013u + 2531011u;
            out.appendChar(alphabet[((state >> 16) & 0x7FFF) % 62]);
        }
    }

private:
    uint32_t state;
};

namespace
{
const char crlf[] = "\r\n";

std::atomic<uint32_t> messageIdCounter{1};

const char* orDefault(const char* text, const char* fallback)
{
    return text ? text : fallback;
}

void checkHeaderText(const char* what, const PString& text)
{
    CommHttpText::checkLineText("CommMail", what, text);
}

void checkQuotedText(const char* what, const PString& text)
{
    checkHeaderText(what, text);
    if (strchr(text.c_str(), '"'))
        throw PInternalError(formatString("CommMail: double quote in %s", what).c_str());
}

void appendDate(PString& out)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    PLocalTime now;
    PLocalTime::now(&now);
    const int32_t offset = static_cast<int32_t>(now.tm_gmtoff);
    const int32_t magnitude = offset < 0 ? -offset : offset;
    out.append(formatString("%s, %d %s %d %02d:%02d:%02d %s%02d%02d", days[now.tm_wday % 7], now.tm_mday,
                            months[now.tm_mon % 12], now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec,
                            offset < 0 ? "-" : "+", magnitude / 3600, magnitude % 3600 / 60));
}

// Joins recipient texts with ", ", starting a continuation line before an entry that would take
// the line past 900 characters.
void appendAddressList(PString& list, int& lineLength, const PString& entry)
{
    const int length = static_cast<int>(entry.length());
    if (!list.isEmpty()) {
        list.append(", ");
        if (lineLength + 2 + length > 900) {
            list.append("\r\n ");
            lineLength = 3;
        } else
            lineLength += 2;
    }
    list.append(entry);
    lineLength += length;
}

void appendQuotedParam(PString& out, const char* name, const PString& value)
{
    out.append(";\r\n ").append(name).append("=\"").append(value).appendChar('"');
}

void appendPartHeader(PString& out, const CommMail::TextPart& part)
{
    out.append("Content-Type: ").append(part.contentType);
    if (!part.charset.isEmpty())
        appendQuotedParam(out, "charset", part.charset);
    if (part.flags & CommMail::flagFlowed)
        out.append("; format=flowed");
    out.append(crlf).append("Content-Transfer-Encoding: ");
    const uint32_t index = part.flags & CommMail::encodingMask;
    // Indexes 5 to 7 are never stored; the label table ends at 4.
    PASSERT(index < sizeof CommMail::encodingLabels / sizeof CommMail::encodingLabels[0]);
    out.append(CommMail::encodingLabels[index]).append(crlf);
}

void appendAttachment(PString& out, const CommMail::Attachment& a)
{
    out.append("Content-type: ").append(a.contentType);
    if (!a.charset.isEmpty())
        appendQuotedParam(out, "charset", a.charset);
    if (!a.name.isEmpty())
        appendQuotedParam(out, "name", a.name);
    out.append(crlf).append("Content-Transfer-Encoding: ").append(a.binary ? "base64" : "8bit").append(crlf);
    out.append("Content-Disposition: attachment");
    if (!a.name.isEmpty())
        appendQuotedParam(out, "filename", a.name);
    out.append(crlf).append(crlf);
    if (a.binary)
        CommSSLBase64::encode(out, a.data.ptr(), a.data.size(), 72);
    else
        out.append(a.text);
}

void appendDelimiter(PString& out, const PString& boundary, bool closing)
{
    out.append("\r\n--").append(boundary).append(closing ? "--\r\n" : "\r\n");
}
} // namespace

void CommMail::addTextPart(const char* text, const char* charset, uint32_t flags, const char* contentType)
{
    TextPart& part = textParts.emplace_back();
    part.flags = flags;
    part.text = text;
    part.contentType = orDefault(contentType, "text/plain");
    part.charset = orDefault(charset, "us-ascii");
}

void CommMail::addHtmlPart(const char* text, const char* charset, uint32_t flags)
{
    addTextPart(text, charset, flags, "text/html");
}

void CommMail::addBinaryAttachment(const uint8_t* data, size_t size, const char* contentType, const char* name,
                                   const char* charset)
{
    Attachment& a = attachments.emplace_back();
    a.binary = true;
    if (size)
        memcpy(a.data.alloc(size), data, size);
    a.contentType = contentType;
    a.name = orDefault(name, "");
    a.charset = orDefault(charset, "");
}

void CommMail::addTextAttachment(const char* text, const char* contentType, const char* charset, const char* name)
{
    Attachment& a = attachments.emplace_back();
    a.text = text;
    a.contentType = contentType;
    a.charset = orDefault(charset, "us-ascii");
    a.name = orDefault(name, "");
}

void CommMail::addRecipient(int32_t kind, const char* addr)
{
    addRecipient(kind, addr, addr, false);
}

void CommMail::addRecipient(int32_t kind, const char* text, const char* addr, bool skip)
{
    MailAddress& r = recipients.emplace_back();
    r.kind = kind;
    r.text = text;
    r.addr = addr;
    r.skip = skip;
}

void CommMail::addRecipients(int32_t kind, const char* list, bool skip)
{
    std::vector<PString> texts, addrs;
    commParseAddressList(texts, addrs, list);
    for (size_t i = 0; i < texts.size(); ++i)
        addRecipient(kind, texts[i].c_str(), addrs[i].c_str(), skip);
}

void CommMail::setFrom(const char* text)
{
    commParseAddress(from.text, from.addr, text);
    from.skip = false;
}

void CommMail::setReplyTo(const char* text)
{
    commParseAddress(replyTo.text, replyTo.addr, text);
    replyTo.skip = false;
}

void CommMail::addHeader(const char* name, const char* value)
{
    headers.push_back(Header{name, value});
}

const char* CommMail::getHeader(const char* name) const
{
    for (const Header& h : headers)
        if (PString::compareIgnoreCase(h.name.c_str(), name) == 0)
            return h.value.c_str();
    return nullptr;
}

bool CommMail::hasTextPart(const char* contentType) const
{
    for (const TextPart& part : textParts)
        if (PString::compareIgnoreCase(part.contentType.c_str(), contentType) == 0)
            return true;
    return false;
}

void CommMail::makeMessageId(const char* suffix, uint32_t a, uint32_t b)
{
    messageId.assign("<");
    if (a)
        messageId.appendHexInt(a).appendChar('!');
    if (b)
        messageId.appendHexInt(b).appendChar('$');
    messageId.appendHexInt(currentTimeSec()).appendChar('.').appendHexInt(getSystemTicksMs());
    messageId.appendHexInt(++messageIdCounter).append(suffix).appendChar('>');
}

const char* CommMail::parseMessageId(PString& suffix, uint32_t& a, uint32_t& b) const
{
    suffix.clear();
    a = b = 0;
    const char* id = messageId.c_str();
    const char* bang = strchr(id, '!');
    if (bang && id[0])
        a = static_cast<uint32_t>(strtoul(id + 1, nullptr, 16));
    if (strchr(bang ? bang : id, '$') && id[0])
        b = static_cast<uint32_t>(strtoul(bang ? bang + 1 : id + 1, nullptr, 16));
    if (const char* at = strchr(id, '@'))
        if (const char* close = strchr(at, '>'))
            suffix.assign(PString(at, close));
    return id;
}

void CommMail::_checkTexts() const
{
    for (const Header& h : headers) {
        checkHeaderText("a header name", h.name);
        checkHeaderText("a header value", h.value);
    }
    checkHeaderText("the From text", from.text);
    for (const MailAddress& r : recipients)
        checkHeaderText("a recipient text", r.text);
    checkHeaderText("the subject", subject);
    checkHeaderText("the message id", messageId);
    for (const TextPart& part : textParts) {
        checkHeaderText("a content type", part.contentType);
        checkQuotedText("a charset", part.charset);
    }
    for (const Attachment& a : attachments) {
        checkHeaderText("a content type", a.contentType);
        checkQuotedText("a charset", a.charset);
        checkQuotedText("a name", a.name);
    }
}

void CommMail::compose(PString& out, bool includeBcc) const
{
    _checkTexts();
    _CommMailBoundary boundaries(static_cast<uint32_t>(currentTimeMicros() % 1000000));
    out.append("Date: ");
    appendDate(out);
    out.append(crlf);
    for (const Header& h : headers)
        out.append(h.name).append(": ").append(h.value).append(crlf);
    out.append("From: ").append(from.text).append(crlf);

    PString lists[3];
    int lineLengths[3] = {6, 6, 7};
    for (const MailAddress& r : recipients) {
        if (r.kind < kindTo || r.kind > kindBcc)
            throw PAssert("", __FILE__, __LINE__);
        if (r.kind != kindBcc || includeBcc)
            appendAddressList(lists[r.kind], lineLengths[r.kind], r.text);
    }
    static const char* const listNames[3] = {"To: ", "Cc: ", "Bcc: "};
    for (int kind = kindTo; kind <= kindBcc; ++kind)
        if (!lists[kind].isEmpty())
            out.append(listNames[kind]).append(lists[kind]).append(crlf);
    out.append("Subject: ").append(subject).append(crlf);
    if (!messageId.isEmpty())
        out.append("Message-Id: ").append(messageId).append(crlf);
    out.append("MIME-Version: 1.0").append(crlf);
    if (attachments.empty()) {
        _composeBody(out, boundaries);
        return;
    }
    PString mixed;
    boundaries.draw(mixed);
    out.append("Content-type: multipart/mixed;\r\n boundary=\"").append(mixed).append("\"\r\n\r\n");
    out.append("This is a multi-part message in MIME format").append(crlf);
    appendDelimiter(out, mixed, false);
    _composeBody(out, boundaries);
    for (const Attachment& a : attachments) {
        appendDelimiter(out, mixed, false);
        appendAttachment(out, a);
    }
    appendDelimiter(out, mixed, true);
}

void CommMail::_composeBody(PString& out, _CommMailBoundary& boundaries) const
{
    if (textParts.empty()) {
        out.append("Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n");
        return;
    }
    if (textParts.size() == 1) {
        appendPartHeader(out, textParts[0]);
        out.append(crlf).append(textParts[0].text);
        return;
    }
    PString alternative;
    boundaries.draw(alternative);
    out.append("Content-type: multipart/alternative;\r\n boundary=\"").append(alternative).append("\"\r\n\r\n");
    for (const TextPart& part : textParts) {
        appendDelimiter(out, alternative, false);
        appendPartHeader(out, part);
        out.append(crlf).append(part.text);
    }
    appendDelimiter(out, alternative, true);
}
