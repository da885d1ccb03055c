#include "commextlib/commextedbmemail.h"

#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/ptime.h"
#include "plib/ptimezone.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// Writes the sub-records; the same walk as Reader, so that both ends keep one layout.
struct Writer
{
    CommMsgBody& body;
    void u32(uint32_t v) { body.composeUINT32(v); }
    void str(const PString& s) { body.composeString(s.c_str()); }
    void boolean(bool v) { body.composeBOOL(v); }
    void block(const PBlock& b) { body.composePBlock(b); }
    void time(const CommSrvTime& t) { body.composeSrvTime(t); }
};

struct Reader
{
    CommMsgParser& parser;
    void u32(uint32_t& v) { parser.parseUINT32(v); }
    void str(PString& s) { parser.parseStringP(s); }
    void boolean(bool& v) { parser.parseBOOL(v); }
    void block(PBlock& b) { parser.parsePBlockAny(b); }
    void time(CommSrvTime& t) { parser.parseSrvTime(t); }
};

template <class IO, class A>
void walkAddress(IO& io, A& a)
{
    io.u32(a.flags);
    if (a.flags & 0x1)
        io.u32(a.kind);
    if (a.flags & 0x2)
        io.u32(a.auxNumber);
    const auto texts = {&a.text, &a.addr, &a.auxTextA, &a.auxTextB, &a.auxTextC, &a.auxTextD};
    uint32_t bit = 0x4;
    for (auto* text : texts) {
        if (a.flags & bit)
            io.str(*text);
        bit <<= 1;
    }
    if (a.flags & 0x100)
        io.u32(a.auxNumberA);
    if (a.flags & 0x200)
        io.u32(a.auxNumberB);
}

template <class IO, class P>
void walkTextPart(IO& io, P& part)
{
    io.u32(part.flags);
    if (part.flags & 0x1)
        io.u32(part.index);
    if (part.flags & 0x2)
        io.str(part.contentType);
    if (part.flags & 0x4)
        io.str(part.charset);
    if (part.flags & 0x10)
        io.u32(part.mailFlags);
    if (part.flags & 0x8) {
        io.boolean(part.binary);
        if (part.binary)
            io.block(part.data);
        else
            io.str(part.text);
    }
}

template <class IO, class A>
void walkAttachment(IO& io, A& a)
{
    io.u32(a.flags);
    if (a.flags & 0x1)
        io.u32(a.index);
    if (a.flags & 0x2)
        io.str(a.contentType);
    if (a.flags & 0x4)
        io.str(a.charset);
    if (a.flags & 0x8)
        io.str(a.name);
    if (a.flags & 0x20)
        io.u32(a.auxNumber);
    if (a.flags & 0x10) {
        io.boolean(a.isText);
        io.block(a.data);
    }
}

template <class IO, class S>
void walkStamp(IO& io, S& s)
{
    io.u32(s.flags);
    if (s.flags & 0x1)
        io.time(s.time);
    if (s.flags & 0x2)
        io.str(s.textA);
    if (s.flags & 0x4)
        io.str(s.textB);
}
} // namespace

void CommExtEdbmEmail::composeAddress(CommMsgBody& body, const Address& a)
{
    Writer w{body};
    walkAddress(w, a);
}

void CommExtEdbmEmail::parseAddress(CommMsgParser& parser, Address& a)
{
    Reader r{parser};
    walkAddress(r, a);
}

void CommExtEdbmEmail::composeTextPart(CommMsgBody& body, const TextPart& part)
{
    Writer w{body};
    walkTextPart(w, part);
}

void CommExtEdbmEmail::parseTextPart(CommMsgParser& parser, TextPart& part)
{
    Reader r{parser};
    walkTextPart(r, part);
    if (!part.mailFlags)
        part.flags &= ~0x10u;
}

void CommExtEdbmEmail::composeAttachment(CommMsgBody& body, const Attachment& a)
{
    Writer w{body};
    walkAttachment(w, a);
}

void CommExtEdbmEmail::parseAttachment(CommMsgParser& parser, Attachment& a)
{
    Reader r{parser};
    walkAttachment(r, a);
}

void CommExtEdbmEmail::compose(CommMsgBody& body) const
{
    body.composeUINT32(flags);
    if (flags & hasRawText)
        body.composeString(rawText.c_str());
    if (flags & hasId)
        body.composeUINT32(id);
    if (flags & hasCreatedTime)
        body.composeSrvTime(createdTime);
    if (flags & hasMailTime)
        body.composeSrvTime(mailTime);
    if (flags & hasFrom)
        composeAddress(body, from);
    if (flags & hasReplyTo)
        composeAddress(body, replyTo);
    if (flags & hasSubject)
        body.composeString(subject.c_str());
    if (flags & hasAuxTextA)
        body.composeString(auxTextA.c_str());
    const std::pair<uint32_t, uint32_t> counted[] = {{hasAttachmentCount, attachmentCount},
                                                      {hasAuxNumberA, auxNumberA},
                                                      {hasAuxNumberB, auxNumberB},
                                                      {hasAuxNumberC, auxNumberC},
                                                      {hasAuxNumberD, auxNumberD},
                                                      {hasAuxNumberE, auxNumberE}};
    for (const auto& [bit, value] : counted)
        if (flags & bit)
            body.composeUINT32(value);
    if (flags & hasAuxTextB)
        body.composeString(auxTextB.c_str());
    if (flags & hasAuxTextC)
        body.composeString(auxTextC.c_str());
    if (flags & hasErrorCode)
        body.composeUINT32(errorCode);
    body.composeUINT32(static_cast<uint32_t>(recipients.size()));
    for (const Address& a : recipients)
        composeAddress(body, a);
    body.composeUINT32(static_cast<uint32_t>(textParts.size()));
    for (const TextPart& part : textParts)
        composeTextPart(body, part);
    body.composeUINT32(static_cast<uint32_t>(attachments.size()));
    for (const Attachment& a : attachments)
        composeAttachment(body, a);
    body.composeUINT32(static_cast<uint32_t>(stamps.size()));
    Writer w{body};
    for (const Stamp& s : stamps)
        walkStamp(w, s);
    body.composeUINT32(static_cast<uint32_t>(headers.size()));
    for (const Header& h : headers)
        body.composeString(h.name.c_str()).composeString(h.value.c_str());
}

void CommExtEdbmEmail::parse(CommMsgParser& parser)
{
    parser.parseUINT32(flags);
    if (flags & hasRawText)
        parser.parseStringP(rawText);
    const auto readNumber = [&](uint32_t bit, uint32_t& field) {
        if (flags & bit)
            parser.parseUINT32(field);
        else
            field = 0;
    };
    const auto readText = [&](uint32_t bit, PString& field) {
        if (flags & bit)
            parser.parseStringP(field);
        else
            field.clear();
    };
    const auto readTime = [&](uint32_t bit, CommSrvTime& field) {
        if (flags & bit)
            parser.parseSrvTime(field);
        else
            field = CommSrvTime();
    };
    readNumber(hasId, id);
    readTime(hasCreatedTime, createdTime);
    readTime(hasMailTime, mailTime);
    if (flags & hasFrom)
        parseAddress(parser, from);
    if (flags & hasReplyTo)
        parseAddress(parser, replyTo);
    readText(hasSubject, subject);
    readText(hasAuxTextA, auxTextA);
    readNumber(hasAttachmentCount, attachmentCount);
    readNumber(hasAuxNumberA, auxNumberA);
    readNumber(hasAuxNumberB, auxNumberB);
    readNumber(hasAuxNumberC, auxNumberC);
    readNumber(hasAuxNumberD, auxNumberD);
    readNumber(hasAuxNumberE, auxNumberE);
    readText(hasAuxTextB, auxTextB);
    readText(hasAuxTextC, auxTextC);
    readNumber(hasErrorCode, errorCode);
    uint32_t n;
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i)
        parseAddress(parser, recipients.emplace_back());
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i)
        parseTextPart(parser, textParts.emplace_back());
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i)
        parseAttachment(parser, attachments.emplace_back());
    parser.parseUINT32(n);
    Reader reader{parser};
    for (uint32_t i = 0; i < n; ++i)
        walkStamp(reader, stamps.emplace_back());
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i) {
        Header& h = headers.emplace_back();
        parser.parseStringP(h.name).parseStringP(h.value);
    }
}

void CommExtEdbmEmail::_clearLists()
{
    recipients.clear();
    textParts.clear();
    attachments.clear();
    stamps.clear();
    headers.clear();
}

void CommExtEdbmEmail::addRecipientsFromList(uint32_t kind, const char* list)
{
    std::vector<PString> texts, addrs;
    commParseAddressList(texts, addrs, list);
    for (size_t i = 0; i < texts.size(); ++i) {
        Address& a = recipients.emplace_back();
        a.flags = addressFlags;
        a.kind = kind;
        a.text = std::move(texts[i]);
        a.addr = std::move(addrs[i]);
    }
}

namespace
{
CommExtEdbmEmail::Address senderAddress(const CommMail::MailAddress& mailbox)
{
    CommExtEdbmEmail::Address a;
    a.flags = CommExtEdbmEmail::addressFlags;
    a.kind = CommExtEdbmEmail::kindSender;
    a.text = mailbox.text;
    a.addr = mailbox.addr;
    return a;
}
} // namespace

void CommExtEdbmEmail::importMail()
{
    PASSERT(flags & hasRawText);
    _clearLists();
    CommMail mail;
    try {
        mail.parse(rawText.c_str(), rawText.length());
    } catch (const PError& e) {
        mail = CommMail();
        mail.addRecipients(CommMail::kindTo, "Error");
        mail.from.text = mail.from.addr = "Error";
        mail.subject = "Error parsing email";
        mail.addTextPart(e.message(), "us-ascii", 0, "text/plain");
        mail.date = PTime::now();
        flags |= hasErrorCode;
        errorCode = 1;
    }
    PTimeZone::machineLocal(PTime::now(), createdTime);
    PTimeZone::machineLocal(mail.date ? static_cast<time_t>(mail.date) : PTime::now(), mailTime);
    flags |= hasCreatedTime | hasMailTime;
    from = senderAddress(mail.from);
    flags |= hasFrom;
    const CommMail::MailAddress& reply = mail.replyTo.text.isEmpty() ? mail.from : mail.replyTo;
    if (!reply.addr.isEmpty() && !(reply.addr == from.addr)) {
        replyTo = senderAddress(reply);
        flags |= hasReplyTo;
    }
    subject = mail.subject;
    flags |= hasSubject;
    for (const CommMail::MailAddress& r : mail.recipients) {
        Address& a = recipients.emplace_back();
        a.flags = addressFlags;
        a.kind = static_cast<uint32_t>(r.kind);
        a.text = r.text;
        a.addr = r.addr;
    }
    for (const CommMail::Header& h : mail.headers)
        headers.push_back(Header{h.name, h.value});
    for (size_t i = 0; i < mail.textParts.size(); ++i) {
        const CommMail::TextPart& source = mail.textParts[i];
        TextPart& part = textParts.emplace_back();
        part.flags = 0xF;
        part.index = static_cast<uint32_t>(i);
        part.contentType = source.contentType;
        part.charset = source.charset;
        part.text = source.text;
        if (source.flags) {
            part.flags |= 0x10;
            part.mailFlags = source.flags;
        }
    }
    for (size_t i = 0; i < mail.attachments.size(); ++i) {
        const CommMail::Attachment& source = mail.attachments[i];
        Attachment& a = attachments.emplace_back();
        a.flags = 0x1F;
        a.index = static_cast<uint32_t>(i);
        a.contentType = source.contentType;
        a.charset = source.charset;
        a.name = source.name;
        a.isText = !source.binary;
        if (source.binary)
            a.data = source.data;
        else
            _setBytes(a.data, source.text.c_str(), source.text.length());
    }
    _setImportNumbers(1, 1);
}

void CommExtEdbmEmail::_setImportNumbers(uint32_t auxNumberA_, uint32_t auxNumberB_)
{
    attachmentCount = static_cast<uint32_t>(attachments.size());
    auxNumberA = auxNumberA_;
    auxNumberB = auxNumberB_;
    auxNumberD = 0;
    auxNumberE = 1;
    flags |= hasAttachmentCount | hasAuxNumberA | hasAuxNumberB | hasAuxNumberD | hasAuxNumberE;
}

void CommExtEdbmEmail::_setBytes(PBlock& data, const char* bytes, size_t n)
{
    data.alloc(0);
    if (n)
        memcpy(data.alloc(n), bytes, n);
}
