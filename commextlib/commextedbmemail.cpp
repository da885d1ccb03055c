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
void appendBytes(PBlock& block, const char* text, size_t n)
{
    if (n)
        memcpy(block.alloc(n), text, n);
}
} // namespace

void CommExtEdbmEmail::composeAddress(CommMsgBody& body, const Address& a)
{
    body.composeUINT32(a.flags);
    if (a.flags & 0x1)
        body.composeUINT32(a.kind);
    if (a.flags & 0x2)
        body.composeUINT32(a.auxNumber);
    const PString* texts[] = {&a.text, &a.addr, &a.auxTextA, &a.auxTextB, &a.auxTextC, &a.auxTextD};
    for (int i = 0; i < 6; ++i)
        if (a.flags & (0x4u << i))
            body.composeString(texts[i]->c_str());
    if (a.flags & 0x100)
        body.composeUINT32(a.auxNumberA);
    if (a.flags & 0x200)
        body.composeUINT32(a.auxNumberB);
}

void CommExtEdbmEmail::parseAddress(CommMsgParser& parser, Address& a)
{
    parser.parseUINT32(a.flags);
    if (a.flags & 0x1)
        parser.parseUINT32(a.kind);
    if (a.flags & 0x2)
        parser.parseUINT32(a.auxNumber);
    PString* texts[] = {&a.text, &a.addr, &a.auxTextA, &a.auxTextB, &a.auxTextC, &a.auxTextD};
    for (int i = 0; i < 6; ++i)
        if (a.flags & (0x4u << i))
            parser.parseStringP(*texts[i]);
    if (a.flags & 0x100)
        parser.parseUINT32(a.auxNumberA);
    if (a.flags & 0x200)
        parser.parseUINT32(a.auxNumberB);
}

void CommExtEdbmEmail::composeTextPart(CommMsgBody& body, const TextPart& part)
{
    body.composeUINT32(part.flags);
    if (part.flags & 0x1)
        body.composeUINT32(part.index);
    if (part.flags & 0x2)
        body.composeString(part.contentType.c_str());
    if (part.flags & 0x4)
        body.composeString(part.charset.c_str());
    if (part.flags & 0x10)
        body.composeUINT32(part.mailFlags);
    if (part.flags & 0x8) {
        body.composeBOOL(part.binary);
        if (part.binary)
            body.composePBlock(part.data);
        else
            body.composeString(part.text.c_str());
    }
}

void CommExtEdbmEmail::parseTextPart(CommMsgParser& parser, TextPart& part)
{
    parser.parseUINT32(part.flags);
    if (part.flags & 0x1)
        parser.parseUINT32(part.index);
    if (part.flags & 0x2)
        parser.parseStringP(part.contentType);
    if (part.flags & 0x4)
        parser.parseStringP(part.charset);
    if (part.flags & 0x10) {
        parser.parseUINT32(part.mailFlags);
        if (!part.mailFlags)
            part.flags &= ~0x10u;
    }
    if (part.flags & 0x8) {
        parser.parseBOOL(part.binary);
        if (part.binary)
            parser.parsePBlockAny(part.data);
        else
            parser.parseStringP(part.text);
    }
}

void CommExtEdbmEmail::composeAttachment(CommMsgBody& body, const Attachment& a)
{
    body.composeUINT32(a.flags);
    if (a.flags & 0x1)
        body.composeUINT32(a.index);
    if (a.flags & 0x2)
        body.composeString(a.contentType.c_str());
    if (a.flags & 0x4)
        body.composeString(a.charset.c_str());
    if (a.flags & 0x8)
        body.composeString(a.name.c_str());
    if (a.flags & 0x20)
        body.composeUINT32(a.auxNumber);
    if (a.flags & 0x10)
        body.composeBOOL(a.isText).composePBlock(a.data);
}

void CommExtEdbmEmail::parseAttachment(CommMsgParser& parser, Attachment& a)
{
    parser.parseUINT32(a.flags);
    if (a.flags & 0x1)
        parser.parseUINT32(a.index);
    if (a.flags & 0x2)
        parser.parseStringP(a.contentType);
    if (a.flags & 0x4)
        parser.parseStringP(a.charset);
    if (a.flags & 0x8)
        parser.parseStringP(a.name);
    if (a.flags & 0x20)
        parser.parseUINT32(a.auxNumber);
    if (a.flags & 0x10)
        parser.parseBOOL(a.isText).parsePBlockAny(a.data);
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
    for (const Stamp& s : stamps) {
        body.composeUINT32(s.flags);
        if (s.flags & 0x1)
            body.composeSrvTime(s.time);
        if (s.flags & 0x2)
            body.composeString(s.textA.c_str());
        if (s.flags & 0x4)
            body.composeString(s.textB.c_str());
    }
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
    for (uint32_t i = 0; i < n; ++i) {
        Stamp& s = stamps.emplace_back();
        parser.parseUINT32(s.flags);
        if (s.flags & 0x1)
            parser.parseSrvTime(s.time);
        if (s.flags & 0x2)
            parser.parseStringP(s.textA);
        if (s.flags & 0x4)
            parser.parseStringP(s.textB);
    }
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
            appendBytes(a.data, source.text.c_str(), source.text.length());
    }
    attachmentCount = static_cast<uint32_t>(attachments.size());
    auxNumberA = 1;
    auxNumberB = 1;
    auxNumberD = 0;
    auxNumberE = 1;
    flags |= hasAttachmentCount | hasAuxNumberA | hasAuxNumberB | hasAuxNumberD | hasAuxNumberE;
}
