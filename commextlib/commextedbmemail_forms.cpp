#include <cstring>
#include <utility>

#include "commextlib/commextedbmemail.h"
#include "plib/perror.h"
#include "plib/ptime.h"
#include "plib/ptimezone.h"
#include "rovazuz2a/commmail.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
// Leading bytes of the further entries of a compact form.
enum : uint8_t
{
    entryTextPart = 0,
    entryTextAttachment = 1,
    entryBinaryAttachment = 255,
};

// The count byte of the compact forms.
const size_t maxCompactEntries = 255;

PString bytesAsText(const PBlock& data)
{
    const char* p = reinterpret_cast<const char*>(data.ptr());
    return PString(p, p + strnlen(p, data.size()));
}


const char* orUsAscii(const PString& charset)
{
    return charset.isEmpty() ? "us-ascii" : charset.c_str();
}

// A text of an address in the summary form, written only when its bit is set.
const char* addressText(const CommExtEdbmEmail::Address& a, uint32_t bit, const PString& text)
{
    return a.flags & bit ? text.c_str() : "";
}

uint32_t addressNumber(const CommExtEdbmEmail::Address& a, uint32_t bit, uint32_t value)
{
    return a.flags & bit ? value : 0;
}

void composeSummaryAddress(CommMsgBody& body, const CommExtEdbmEmail::Address& a)
{
    body.composeString(a.flags & 0x4 ? a.text.c_str() : addressText(a, 0x8, a.addr));
    body.composeString(addressText(a, 0x8, a.addr));
    body.composeUINT32(addressNumber(a, 0x2, a.auxNumber));
    body.composeString(addressText(a, 0x10, a.auxTextA));
    body.composeUINT32(addressNumber(a, 0x1, a.kind));
    body.composeString(addressText(a, 0x20, a.auxTextB));
    body.composeString(addressText(a, 0x80, a.auxTextD));
    body.composeUINT32(addressNumber(a, 0x100, a.auxNumberA));
    body.composeUINT32(addressNumber(a, 0x200, a.auxNumberB));
}

void parseSender(CommMsgParser& parser, CommExtEdbmEmail::Address& a)
{
    const char* text;
    parser.parseString(text);
    a = CommExtEdbmEmail::Address();
    commParseAddress(a.text, a.addr, text);
    a.kind = CommExtEdbmEmail::kindSender;
    a.flags = CommExtEdbmEmail::addressFlags;
}
} // namespace

void CommExtEdbmEmail::composeCompact1(CommMsgBody& body) const
{
    _composeCompact(body, 1);
}

void CommExtEdbmEmail::composeCompact2(CommMsgBody& body) const
{
    _composeCompact(body, 2);
}

void CommExtEdbmEmail::composeCompact3(CommMsgBody& body) const
{
    _composeCompact(body, 3);
}

void CommExtEdbmEmail::parseCompact2(CommMsgParser& parser)
{
    _parseCompact(parser, 2);
}

void CommExtEdbmEmail::parseCompact3(CommMsgParser& parser)
{
    _parseCompact(parser, 3);
}

void CommExtEdbmEmail::_composeCompact(CommMsgBody& body, int form) const
{
    const size_t further = (textParts.empty() ? 0 : textParts.size() - 1) + attachments.size();
    // The count is one byte: more entries would wrap it and leave the rest unreadable.
    if (further > maxCompactEntries)
        throw PInternalError(formatString("CommExtEdbmEmail: %zu further entries do not fit a compact form", further)
                                 .c_str());
    body.composeString(from.addr.c_str());
    for (const Address& r : recipients) {
        static const char* const prefixes[] = {"", "cc:", "bcc:"};
        if (r.kind <= 2)
            body.composeString(formatString("%s%s", prefixes[r.kind], r.addr.c_str()).c_str());
    }
    body.composeString("");
    body.composeString(subject.c_str());
    const auto composeText = [&](const TextPart* part) {
        if (form >= 2)
            body.composeString(part ? part->charset.c_str() : "");
        if (form == 3)
            body.composeUINT32(part ? part->mailFlags : 0);
        body.composeString(part ? part->text.c_str() : "");
    };
    composeText(textParts.empty() ? nullptr : &textParts[0]);
    body.composeBYTE(static_cast<uint8_t>(further));
    for (size_t i = 1; i < textParts.size(); ++i) {
        body.composeBYTE(entryTextPart).composeString(textParts[i].contentType.c_str()).composeString("");
        composeText(&textParts[i]);
    }
    for (const Attachment& a : attachments) {
        body.composeBYTE(a.isText ? entryTextAttachment : entryBinaryAttachment);
        body.composeString(a.contentType.c_str()).composeString(a.name.c_str());
        if (form >= 2)
            body.composeString(a.charset.c_str());
        if (a.isText)
            body.composeString(bytesAsText(a.data).c_str());
        else
            body.composePBlock(a.data);
    }
}

void CommExtEdbmEmail::_parseCompact(CommMsgParser& parser, int form)
{
    _clearLists();
    parseSender(parser, from);
    flags |= hasFrom;
    for (;;) {
        const char* entry;
        parser.parseString(entry);
        if (!*entry)
            break;
        if (PString::startsWith(entry, "cc:", 3))
            addRecipientsFromList(CommMail::kindCc, entry + 3);
        else if (PString::startsWith(entry, "bcc:", 4))
            addRecipientsFromList(CommMail::kindBcc, entry + 4);
        else
            addRecipientsFromList(CommMail::kindTo, entry);
    }
    parser.parseStringP(subject);
    flags |= hasSubject;
    // Charset, flags (form 3) and text of a text part; adds it when its text is not empty.
    const auto readText = [&](const char* contentType, bool always) {
        PString charset, text;
        uint32_t mailFlags = 0;
        parser.parseStringP(charset);
        if (form == 3)
            parser.parseUINT32(mailFlags);
        parser.parseStringP(text);
        if (!always && text.isEmpty())
            return;
        TextPart& part = textParts.emplace_back();
        part.flags = 0xF | (mailFlags ? 0x10 : 0);
        part.index = static_cast<uint32_t>(textParts.size() - 1);
        part.contentType = contentType;
        part.charset = orUsAscii(charset);
        part.mailFlags = mailFlags;
        part.text = std::move(text);
    };
    readText("text/plain", false);
    uint8_t n;
    parser.parseBYTE(n);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t type;
        parser.parseBYTE(type);
        if (type == entryTextPart) {
            PString contentType, unused;
            parser.parseStringP(contentType).parseStringP(unused);
            readText(contentType.c_str(), true);
            continue;
        }
        PASSERT(type == entryTextAttachment || type == entryBinaryAttachment);
        Attachment& a = attachments.emplace_back();
        parser.parseStringP(a.contentType).parseStringP(a.name);
        PString charset;
        parser.parseStringP(charset);
        a.charset = orUsAscii(charset);
        if (type == entryTextAttachment) {
            const char* text;
            parser.parseString(text);
            _setBytes(a.data, text, strlen(text));
            a.isText = true;
        } else
            parser.parsePBlockAny(a.data);
        a.flags = a.name.isEmpty() ? 0x17 : 0x1F;
        a.index = static_cast<uint32_t>(attachments.size() - 1);
    }
    _setImportNumbers(8, 2);
    auxByte = 0;
    // An optional tail: each item only while the body has bytes left.
    const auto readTailText = [&](PString& field, uint32_t bit) {
        if (parser.parseEnded())
            return false;
        PString text;
        parser.parseStringP(text);
        if (!text.isEmpty()) {
            field = std::move(text);
            flags |= bit;
        }
        return true;
    };
    if (readTailText(auxTextA, hasAuxTextA) && readTailText(auxTextC, hasAuxTextC) && !parser.parseEnded())
        parser.parseBYTE(auxByte);
}

void CommExtEdbmEmail::composeSummary(CommMsgBody& body) const
{
    PASSERT(flags & hasId);
    body.composeUINT32(id).composeString(auxTextC.c_str()).composeString(subject.c_str());
    body.composeUINT32(auxNumberA).composeUINT32(auxNumberE).composeUINT32(attachmentCount).composeUINT32(auxNumberB);
    body.composeSrvTime(mailTime).composeSrvTime(createdTime);
    body.composeString(auxTextA.c_str());
    const bool withFrom = (flags & hasFrom) != 0;
    body.composeUINT32(static_cast<uint32_t>(recipients.size() + (withFrom ? 1 : 0)));
    if (withFrom)
        composeSummaryAddress(body, from);
    for (const Address& r : recipients)
        composeSummaryAddress(body, r);
    body.composeUINT32(static_cast<uint32_t>(numbers.size()));
    for (uint32_t n : numbers)
        body.composeUINT32(n);
}

void CommExtEdbmEmail::composeSummaryWithParts(CommMsgBody& body) const
{
    composeSummary(body);
    body.composeUINT32(static_cast<uint32_t>(textParts.size()));
    for (const TextPart& part : textParts) {
        body.composeUINT32(part.index).composeString(part.contentType.c_str()).composeString(part.charset.c_str());
        body.composeUINT32(part.mailFlags).composeBOOL(part.binary);
        if (part.binary)
            body.composePBlock(part.data);
        else
            body.composeString(part.text.c_str());
    }
    body.composeUINT32(static_cast<uint32_t>(stamps.size()));
    for (const Stamp& s : stamps)
        body.composeString(s.textB.c_str()).composeSrvTime(s.time).composeString(s.textA.c_str());
    body.composeUINT32(static_cast<uint32_t>(attachments.size()));
    for (const Attachment& a : attachments) {
        body.composeUINT32(a.index).composeString(a.contentType.c_str()).composeString(a.charset.c_str());
        body.composeString(a.name.c_str());
        const uint32_t size = (a.flags & 0x20) ? a.auxNumber : (a.flags & 0x10) ? static_cast<uint32_t>(a.data.size()) : 0;
        body.composeUINT32(size);
    }
}

void CommExtEdbmEmail::parseSubmit(CommMsgParser& parser, uint8_t flag)
{
    _clearLists();
    flags = 0;
    PTimeZone::machineLocal(PTime::now(), createdTime);
    mailTime = createdTime;
    auxNumberA = flag ? 2 : 8;
    auxNumberB = flag + 2u;
    auxNumberD = 0;
    auxNumberE = 1;
    flags |= hasCreatedTime | hasMailTime | hasAuxNumberA | hasAuxNumberB | hasAuxNumberD | hasAuxNumberE;
    parser.parseUINT32(id);
    if (id)
        flags |= hasId;
    parser.parseStringP(auxTextC);
    flags |= hasAuxTextC;
    parser.parseStringP(subject);
    flags |= hasSubject;
    parseSender(parser, from);
    flags |= hasFrom;
    uint32_t n;
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i) {
        Address a;
        parseSender(parser, a);
        parser.parseUINT32(a.kind);
        recipients.push_back(std::move(a));
    }
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i) {
        TextPart& part = textParts.emplace_back();
        parser.parseStringP(part.contentType).parseStringP(part.charset).parseUINT32(part.mailFlags);
        PBlock block;
        parser.parsePBlockAny(block);
        part.text = bytesAsText(block);
        part.index = i;
        part.flags = 0xF | (part.mailFlags ? 0x10 : 0);
    }
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i) {
        Attachment& a = attachments.emplace_back();
        parser.parseStringP(a.contentType).parseStringP(a.charset).parseStringP(a.name).parsePBlockAny(a.data);
        a.index = i;
        a.flags = 0x1F;
    }
    parser.parseUINT32(n);
    for (uint32_t i = 0; i < n; ++i) {
        AttachmentRef& ref = attachmentRefs.emplace_back();
        parser.parseUINT32(ref.a).parseUINT32(ref.b);
    }
    attachmentCount = static_cast<uint32_t>(attachments.size() + attachmentRefs.size());
    if (attachmentCount)
        flags |= hasAttachmentCount;
}

void CommExtEdbmEmail::composeFiltered(CommMsgBody& body, bool withoutText) const
{
    body.composeUINT32(id).composeString(from.text.c_str()).composeString(from.addr.c_str());
    body.composeUINT32(static_cast<uint32_t>(recipients.size()));
    for (const Address& r : recipients)
        body.composeUINT32(r.kind).composeString(r.text.c_str()).composeString(r.addr.c_str()).composeBOOL(r.auxBool);
    body.composeString(subject.c_str());
    const auto shown = [](const TextPart& part) {
        return PString::compareIgnoreCase(part.contentType.c_str(), "kr_special/encrypted") != 0;
    };
    uint32_t count = 0;
    if (!withoutText)
        for (const TextPart& part : textParts)
            count += shown(part);
    body.composeUINT32(count);
    for (const TextPart& part : textParts) {
        if (withoutText || !shown(part))
            continue;
        body.composeString(part.charset.c_str()).composeString(part.contentType.c_str()).composeUINT32(part.mailFlags);
        body.composeString(part.binary ? bytesAsText(part.data).c_str() : part.text.c_str());
    }
    body.composeUINT32(static_cast<uint32_t>(attachments.size()));
    for (const Attachment& a : attachments)
        body.composeString(a.charset.c_str()).composeString(a.contentType.c_str()).composeString(a.name.c_str()).composePBlock(a.data);
}

void CommExtEdbmEmail::composeCopy(CommMsgBody& body, const char* auxTextB_, const char* auxTextC_, uint32_t id_,
                                   const char* auxTextA_, const std::vector<uint32_t>& partIndexMap) const
{
    // The copy is the full form of a record that carries the given texts and id, fixed numbers,
    // no Bcc recipients, and references in place of parts stored elsewhere.
    CommExtEdbmEmail copy;
    copy.flags = (flags & ~(hasRawText | hasErrorCode)) | hasId | hasAuxTextA | hasAuxNumberA | hasAuxNumberB |
                 hasAuxNumberE | hasAuxTextB | hasAuxTextC;
    copy.id = id_;
    copy.createdTime = createdTime;
    copy.mailTime = mailTime;
    copy.from = from;
    copy.replyTo = replyTo;
    copy.subject = subject;
    copy.auxTextA = auxTextA_;
    copy.attachmentCount = attachmentCount;
    copy.auxNumberA = 1;
    copy.auxNumberB = 1;
    copy.auxNumberC = auxNumberC;
    copy.auxNumberD = auxNumberD;
    copy.auxNumberE = 1;
    copy.auxTextB = auxTextB_;
    copy.auxTextC = auxTextC_;
    for (const Address& r : recipients)
        if (r.kind != CommMail::kindBcc)
            copy.recipients.push_back(r);
    const bool mapped = partIndexMap.size() == textParts.size();
    for (size_t k = 0; k < textParts.size(); ++k) {
        const TextPart& part = textParts[k];
        const uint32_t index = mapped ? partIndexMap[k] : static_cast<uint32_t>(k);
        // A part stored elsewhere is written as a reference: its index alone.
        const bool reference = index >= firstStoredIndex && (part.flags & 0x1) && part.index == index;
        TextPart& written = copy.textParts.emplace_back();
        if (reference)
            written.flags = 0x1;
        else {
            written = part;
            written.flags |= 0x1;
        }
        written.index = index;
    }
    for (const Attachment& a : attachments) {
        if (a.flags & attachmentNotCopied)
            continue;
        PASSERT(a.flags & 0x1);
        Attachment& written = copy.attachments.emplace_back();
        if (a.index < firstStoredIndex)
            written = a;
        else {
            written.flags = 0x1;
            written.index = a.index;
        }
    }
    copy.compose(body);
}
