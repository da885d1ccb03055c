#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "plib/perror.h"
#include "plib/pnumber.h"
#include "plib/ptime.h"
#include "rovazuz2a/commhttptext.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/commsslbase64.h"

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool equalsIgnoreCase(const PString& a, const char* b)
{
    return PString::compareIgnoreCase(a.c_str(), b) == 0;
}

void appendBytes(PBlock& out, const uint8_t* data, size_t n)
{
    if (n)
        memcpy(out._realloc(n), data, n);
}

void decodeQuotedPrintable(PBlock& out, const uint8_t* p, const uint8_t* end)
{
    while (p < end) {
        const uint8_t* eq = static_cast<const uint8_t*>(memchr(p, '=', static_cast<size_t>(end - p)));
        appendBytes(out, p, static_cast<size_t>((eq ? eq : end) - p));
        if (!eq || end - eq < 3)
            return;
        if (eq[1] == '\r' && eq[2] == '\n') {
            p = eq + 3;
            continue;
        }
        const int high = p_hexDigit(static_cast<char>(eq[1])), low = p_hexDigit(static_cast<char>(eq[2]));
        if (high < 0 || low < 0)
            return;
        *out._realloc(1) = static_cast<uint8_t>(high << 4 | low);
        p = eq + 3;
    }
}

// Named zones and the hours they add to reach UTC; each compared on its own length.
struct NamedZone
{
    const char* name;
    int hours;
};
const NamedZone namedZones[] = {{"UT", 0},  {"GMT", 0}, {"EST", 5}, {"EDT", 4}, {"CST", 6},
                                {"CDT", 5}, {"MST", 7}, {"MDT", 6}, {"PST", 8}, {"PDT", 7}};

// The instant of a Date value; `now` when it does not read.
int64_t parseDate(const char* value, int64_t now)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* comma = strchr(value, ',');
    int day, year, hour, minute, second;
    char month[4] = {}, zone[6] = {};
    if (sscanf(comma ? comma + 1 : value, "%d %3s %d %d:%d:%d %5s", &day, month, &year, &hour, &minute, &second,
               zone) != 7)
        return now;
    if (day < 1 || day > 31 || year < 1970 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return now;
    int mon = 0;
    while (mon < 12 && PString::compareIgnoreCase(month, months[mon]) != 0)
        ++mon;
    if (mon == 12)
        return now;
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const time_t utc = timegm(&t);
    if (utc == static_cast<time_t>(-1))
        return now;
    int64_t result = utc;
    if ((zone[0] == '+' || zone[0] == '-') && strspn(zone + 1, "0123456789") == 4 && !zone[5]) {
        const int shift = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 3600 + ((zone[3] - '0') * 10 + (zone[4] - '0')) * 60;
        result += zone[0] == '+' ? -shift : shift;
    } else {
        for (const NamedZone& z : namedZones)
            if (PString::compareIgnoreCaseN(zone, z.name, static_cast<ptrdiff_t>(strlen(z.name))) == 0) {
                result += z.hours * 3600;
                break;
            }
    }
    return result;
}

// One byte of a multipart body; its end is an error wherever it comes.
uint8_t nextByte(const uint8_t*& p, const uint8_t* end)
{
    if (p >= end)
        throw PInternalError(_CommMimeMultipart::endOfInputText);
    return *p++;
}
} // namespace

const char* _CommMime::skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

PString _CommMime::trimmed(const char* text)
{
    PString out(skipBlanks(text));
    trimEnd(out);
    return out;
}

void _CommMime::trimEnd(PString& text)
{
    size_t n = text.length();
    while (n && isBlank(text.c_str()[n - 1]))
        --n;
    if (n < text.length())
        text = PString(text.c_str(), static_cast<int>(n));
}

bool _CommMimeUnfolder::take(const PString& line, PString& complete)
{
    if (!line.isEmpty() && isBlank(line.c_str()[0])) {
        pending.append(line);
        return false;
    }
    const bool had = !pending.isEmpty();
    complete = std::move(pending);
    pending = line;
    return had;
}

bool _CommMimeUnfolder::takeRest(PString& complete)
{
    const bool had = !pending.isEmpty();
    complete = std::move(pending);
    pending.clear();
    return had;
}

void _CommMime::readName(PString& out, const char*& p)
{
    p = skipBlanks(p);
    const char* colon = strchr(p, ':');
    if (!colon)
        throw PInternalError("_CommMime: ':' expected in header");
    out.appendN(p, colon - p);
    p = colon + 1;
}

void _CommMime::readValue(PString& out, const char*& p)
{
    p = skipBlanks(p);
    const char* end = p + strcspn(p, ";");
    out.appendN(p, end - p);
    p = *end ? end + 1 : end;
}

void _CommMime::readParam(PString& name, PString& value, const char*& p)
{
    p = skipBlanks(p);
    if (!strchr(p, '='))
        throw PInternalError("_CommMime: '=' expected in header");
    char quote;
    readParamLoose(name, value, p, quote);
}

void _CommMime::readParamLoose(PString& name, PString& value, const char*& p, char& quote)
{
    p = skipBlanks(p);
    quote = 0;
    const char* eq = strchr(p, '=');
    if (!eq) {
        const char* end = p + strlen(p);
        value.appendN(p, end - p);
        p = end;
        return;
    }
    name.appendN(p, eq - p);
    p = skipBlanks(eq + 1);
    if (*p == '"') {
        quote = '"';
        const char* close = strchr(p + 1, '"');
        const char* end = close ? close : p + strlen(p);
        value.appendN(p + 1, end - p - 1);
        p = skipBlanks(close ? close + 1 : end);
        if (*p && *p != ';')
            throw PInternalError("_CommMime: ';' expected in header");
    } else {
        const char* end = p + strcspn(p, ";");
        value.appendN(p, end - p);
        p = end;
    }
    if (*p == ';')
        p = skipBlanks(p + 1);
}

uint8_t _CommMimeMultipart::next()
{
    return nextByte(p, end);
}

void _CommMimeMultipart::expect(char c)
{
    if (next() != static_cast<uint8_t>(c))
        throw PInternalError(formatString("_CommMimeMultipart: '%c' expected", c).c_str());
}

void _CommMimeMultipart::skipFirstBlock()
{
    PString delimiter("--");
    delimiter.append(boundary);
    const char* d = delimiter.c_str();
    for (size_t matched = 0; matched < delimiter.length();)
        matched = next() == static_cast<uint8_t>(d[matched]) ? matched + 1 : 0;
    expect('\r');
    expect('\n');
}

void _CommMimeMultipart::readHeaderLine(PString& out)
{
    for (;;) {
        const uint8_t c = next();
        if (c == '\n')
            return;
        if (c == '\r') {
            expect('\n');
            return;
        }
        out.appendChar(static_cast<char>(c));
    }
}

bool _CommMimeMultipart::readBlock(PBlock& out)
{
    PString delimiter("\r\n--");
    delimiter.append(boundary);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(delimiter.c_str());
    const size_t length = delimiter.length();
    size_t matched = 0;
    while (matched < length) {
        if (matched == 0) {
            // Copy the run up to the next CR at once.
            const uint8_t* cr = static_cast<const uint8_t*>(memchr(p, '\r', static_cast<size_t>(end - p)));
            appendBytes(out, p, static_cast<size_t>((cr ? cr : end) - p));
            p = cr ? cr : end;
        }
        const uint8_t c = next();
        if (c == d[matched]) {
            ++matched;
            continue;
        }
        appendBytes(out, d, matched);
        matched = c == d[0] ? 1 : 0;
        if (!matched)
            appendBytes(out, &c, 1);
    }
    const uint8_t after = next();
    if (after == '-') {
        expect('-');
        return true;
    }
    if (after == '\r') {
        expect('\n');
        return false;
    }
    throw PInternalError("_CommMimeMultipart: unexpected symbol after boundary");
}

void CommMail::decodeTransfer(PBlock& out, const uint8_t* data, size_t size, const char* encoding, uint32_t& flags)
{
    struct Copied
    {
        const char* name;
        uint32_t index;
    };
    static const Copied copied[] = {{"", 0}, {"7bit", 1}, {"binary", 4}, {"8bit", 0}};
    for (const Copied& c : copied)
        if (PString::compareIgnoreCase(encoding, c.name) == 0) {
            appendBytes(out, data, size);
            flags |= c.index;
            return;
        }
    if (PString::compareIgnoreCase(encoding, "quoted-printable") == 0) {
        decodeQuotedPrintable(out, data, data + size);
        flags |= 2;
    } else if (PString::compareIgnoreCase(encoding, "base64") == 0) {
        CommSSLBase64::decode(out, reinterpret_cast<const char*>(data), static_cast<ptrdiff_t>(size));
        flags |= 3;
    } else
        throw PInternalError("Unknown encoding");
}

void CommMail::parse(const char* text, size_t length)
{
    from = MailAddress();
    replyTo = MailAddress();
    recipients.clear();
    subject.clear();
    date = 0;
    PartTexts texts;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + length;
    _CommMimeUnfolder unfolder;
    PString complete;
    for (;;) {
        PString line;
        if (!CommHttpText::readLineCRLF(line, p, static_cast<size_t>(end - p)))
            throw PInternalError("CommMail: Unexpected end of message");
        if (unfolder.take(line, complete))
            _parseHeaderLine(complete.c_str(), texts, true);
        if (line.isEmpty())
            break;
    }
    _parsePart(p, end, texts, 0);
}

void CommMail::_parseHeaderLine(const char* line, PartTexts& texts, bool topLevel)
{
    PString name;
    const char* rest = line;
    _CommMime::readName(name, rest);
    if (equalsIgnoreCase(name, "Content-Disposition") || equalsIgnoreCase(name, "Content-type")) {
        const bool type = equalsIgnoreCase(name, "Content-type");
        PString value;
        _CommMime::readValue(value, rest);
        if (type)
            texts.contentType = std::move(value);
        while (*_CommMime::skipBlanks(rest)) {
            PString param, paramValue;
            _CommMime::readParam(param, paramValue, rest);
            PString* target = nullptr;
            if (equalsIgnoreCase(param, type ? "name" : "filename"))
                target = &texts.name;
            else if (type && equalsIgnoreCase(param, "charset"))
                target = &texts.charset;
            else if (type && equalsIgnoreCase(param, "boundary"))
                target = &texts.boundary;
            else if (type && equalsIgnoreCase(param, "format"))
                target = &texts.format;
            if (target)
                *target = std::move(paramValue);
        }
    } else if (equalsIgnoreCase(name, "Content-Transfer-Encoding")) {
        PString value;
        _CommMime::readValue(value, rest);
        texts.encoding = _CommMime::trimmed(value.c_str());
    } else if (!topLevel)
        return;
    else if (equalsIgnoreCase(name, "From"))
        setFrom(_CommMime::trimmed(rest).c_str());
    else if (equalsIgnoreCase(name, "Message-Id")) {
        messageId.clear();
        _CommMime::readValue(messageId, rest);
    } else if (equalsIgnoreCase(name, "Reply-To"))
        setReplyTo(_CommMime::trimmed(rest).c_str());
    else if (equalsIgnoreCase(name, "Date"))
        date = parseDate(rest, PTime::now());
    else if (equalsIgnoreCase(name, "Subject"))
        subject = _CommMime::trimmed(rest);
    else if (equalsIgnoreCase(name, "To"))
        addRecipients(kindTo, rest);
    else if (equalsIgnoreCase(name, "Cc"))
        addRecipients(kindCc, rest);
    else if (equalsIgnoreCase(name, "Bcc"))
        addRecipients(kindBcc, rest);
    else
        addHeader(name.c_str(), _CommMime::trimmed(rest).c_str());
}

void CommMail::_parsePart(const uint8_t* begin, const uint8_t* end, const PartTexts& texts, int depth)
{
    PString lowerType = texts.contentType;
    lowerType.toLower();
    if (!PString::startsWith(lowerType.c_str(), "multipart/", 10)) {
        const bool plain = equalsIgnoreCase(texts.contentType, "text/plain");
        const bool html = equalsIgnoreCase(texts.contentType, "text/html");
        if ((plain && !hasTextPart("text/plain")) || (html && !hasTextPart("text/html")))
            _addTextPart(begin, end, texts);
        else
            _addAttachment(begin, end, texts);
        return;
    }
    if (depth >= CommMailSettings::maxMultipartDepth)
        throw PInternalError(
            formatString("CommMail: multipart nesting deeper than %d", CommMailSettings::maxMultipartDepth).c_str());
    _CommMimeMultipart reader(begin, end, texts.boundary.c_str());
    reader.skipFirstBlock();
    for (bool closing = false; !closing;) {
        PartTexts partTexts;
        _CommMimeUnfolder unfolder;
        PString complete;
        for (;;) {
            PString line;
            reader.readHeaderLine(line);
            if (unfolder.take(line, complete))
                _parseHeaderLine(complete.c_str(), partTexts, false);
            if (line.isEmpty())
                break;
        }
        PBlock content;
        closing = reader.readBlock(content);
        _parsePart(content.ptr(), content.ptr() + content.size(), partTexts, depth + 1);
    }
}

void CommMail::_addTextPart(const uint8_t* begin, const uint8_t* end, const PartTexts& texts)
{
    TextPart& part = textParts.emplace_back();
    part.contentType = texts.contentType;
    part.charset = texts.charset;
    PBlock decoded;
    try {
        decodeTransfer(decoded, begin, static_cast<size_t>(end - begin), texts.encoding.c_str(), part.flags);
    } catch (const PError& e) {
        part.flags = 0;
        part.contentType = "text/plain";
        part.charset = "us-ascii";
        part.text = formatString("CommMail: Unable to decode message body: %s", e.message());
        return;
    }
    if (equalsIgnoreCase(texts.contentType, "text/plain") && equalsIgnoreCase(texts.format, "flowed"))
        part.flags |= flagFlowed;
    try {
        if (decoded.size())
            part.text = PString(reinterpret_cast<const char*>(decoded.ptr()),
                                reinterpret_cast<const char*>(decoded.ptr()) + strnlen(reinterpret_cast<const char*>(decoded.ptr()), decoded.size()));
    } catch (const PError& e) {
        part.text = formatString("CommMail: Unable to decode message body: %s\r\nBody is saved as attachment.", e.message());
        part.contentType = "text/plain";
        part.charset = "us-ascii";
        part.flags = 0;
        Attachment& a = attachments.emplace_back();
        a.binary = true;
        a.contentType = texts.contentType;
        a.contentType.toLower();
        a.charset = texts.charset;
        a.name = "Body";
        a.data = std::move(decoded);
    }
    part.flags |= flagDecoded;
}

void CommMail::_addAttachment(const uint8_t* begin, const uint8_t* end, const PartTexts& texts)
{
    Attachment& a = attachments.emplace_back();
    a.binary = true;
    a.contentType = texts.contentType;
    a.charset = texts.charset;
    a.name = texts.name;
    uint32_t flags = 0;
    try {
        decodeTransfer(a.data, begin, static_cast<size_t>(end - begin), texts.encoding.c_str(), flags);
    } catch (const PError& e) {
        a.binary = false;
        a.text = formatString("CommMail: Unable to decode attachment: %s", e.message());
        a.contentType = "text/plain";
        a.charset = "us-ascii";
    }
}
