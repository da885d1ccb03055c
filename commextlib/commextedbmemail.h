#ifndef commextlib_commextedbmemail_h_included
#define commextlib_commextedbmemail_h_included

#include <cstdint>
#include <vector>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;
class CommMsgParser;

// One e-mail as the extension library stores and exchanges it: presence-flagged fields with lists
// of recipients, text parts, attachments, stamps and extra headers, in several body layouts.
class CommExtEdbmEmail
{
public:
    // Presence bits of the record's own fields.
    enum : uint32_t
    {
        hasId = 0x1,
        hasCreatedTime = 0x2,
        hasMailTime = 0x4,
        hasFrom = 0x10,
        hasReplyTo = 0x20,
        hasSubject = 0x40,
        hasAuxTextA = 0x80,
        hasAttachmentCount = 0x100,
        hasAuxNumberA = 0x200,
        hasAuxNumberB = 0x400,
        hasAuxNumberC = 0x800,
        hasAuxNumberD = 0x1000,
        hasAuxNumberE = 0x2000,
        hasRawText = 0x4000,
        hasAuxTextB = 0x8000,
        hasErrorCode = 0x10000,
        hasAuxTextC = 0x20000,
    };
    // Kinds of an address: 0 To, 1 Cc, 2 Bcc for recipients; 3 for from and replyTo.
    static constexpr uint32_t kindSender = 3;
    // Address flags of the kind, the full text and the bare address.
    static constexpr uint32_t addressFlags = 0xD;
    // Text parts and attachments from this index on are stored elsewhere.
    static constexpr uint32_t firstStoredIndex = 1000;
    // Attachment bit that keeps an attachment out of the copy form.
    static constexpr uint32_t attachmentNotCopied = 0x40;

    struct Address
    {
        uint32_t flags = 0;
        uint32_t kind = 0;       // 0x1
        uint32_t auxNumber = 0;  // 0x2
        PString text;            // 0x4
        PString addr;            // 0x8
        PString auxTextA;        // 0x10
        PString auxTextB;        // 0x20
        PString auxTextC;        // 0x40
        PString auxTextD;        // 0x80
        uint32_t auxNumberA = 0; // 0x100
        uint32_t auxNumberB = 0; // 0x200
        bool auxBool = false;    // only in the filtered form
    };
    struct TextPart
    {
        bool binary = false;
        uint32_t flags = 0;
        uint32_t index = 0;     // 0x1
        PString contentType;    // 0x2
        PString charset;        // 0x4
        uint32_t mailFlags = 0; // 0x10
        PString text;           // 0x8, when not binary
        PBlock data;            // 0x8, when binary
    };
    struct Attachment
    {
        uint32_t flags = 0;
        uint32_t index = 0;     // 0x1
        PString contentType;    // 0x2
        PString charset;        // 0x4
        PString name;           // 0x8
        uint32_t auxNumber = 0; // 0x20
        bool isText = false;    // 0x10, with data
        PBlock data;            // a text attachment's text without a terminating zero
    };
    struct Stamp
    {
        uint32_t flags = 0;
        CommSrvTime time; // 0x1
        PString textA;    // 0x2
        PString textB;    // 0x4
    };
    struct Header
    {
        PString name;
        PString value;
    };
    struct AttachmentRef
    {
        uint32_t a = 0;
        uint32_t b = 0;
    };

    uint32_t flags = 0;
    PString rawText;
    uint32_t id = 0;
    CommSrvTime createdTime;
    CommSrvTime mailTime;
    Address from;
    Address replyTo;
    PString subject;
    PString auxTextA;
    PString auxTextB;
    PString auxTextC;
    uint32_t attachmentCount = 0;
    uint32_t auxNumberA = 0;
    uint32_t auxNumberB = 0;
    uint32_t auxNumberC = 0;
    uint32_t auxNumberD = 0;
    uint32_t auxNumberE = 0;
    uint32_t errorCode = 0;
    uint8_t auxByte = 0;
    std::vector<TextPart> textParts;
    std::vector<Attachment> attachments;
    std::vector<Address> recipients;
    std::vector<Stamp> stamps;
    std::vector<Header> headers;
    std::vector<AttachmentRef> attachmentRefs;
    std::vector<uint32_t> numbers;

    // The full form.
    void compose(CommMsgBody& body) const;
    // Reads the full form: fields whose bits are clear are reset (rawText, from and replyTo keep
    // theirs); list entries are appended. PParserError past the end of the body.
    void parse(CommMsgParser& parser);
    // Fills the record from rawText (PAssert without it); a text that does not parse gives an error
    // mail, never an exception.
    void importMail();
    void addRecipientsFromList(uint32_t kind, const char* list);

    // The compact forms: PInternalError for more than 255 further entries.
    void composeCompact1(CommMsgBody& body) const;
    void composeCompact2(CommMsgBody& body) const;
    void composeCompact3(CommMsgBody& body) const;
    // PAssert for an unknown entry type.
    void parseCompact2(CommMsgParser& parser);
    void parseCompact3(CommMsgParser& parser);
    // PAssert for a record without id.
    void composeSummary(CommMsgBody& body) const;
    void composeSummaryWithParts(CommMsgBody& body) const;
    void parseSubmit(CommMsgParser& parser, uint8_t flag);
    void composeFiltered(CommMsgBody& body, bool withoutText) const;
    // Readable as the full form. partIndexMap gives the index of each text part when it has one
    // entry per text part. PAssert for an attachment without index.
    void composeCopy(CommMsgBody& body, const char* auxTextB_, const char* auxTextC_, uint32_t id_,
                     const char* auxTextA_, const std::vector<uint32_t>& partIndexMap) const;

    static void composeAddress(CommMsgBody& body, const Address& a);
    static void parseAddress(CommMsgParser& parser, Address& a);
    static void composeTextPart(CommMsgBody& body, const TextPart& part);
    static void parseTextPart(CommMsgParser& parser, TextPart& part);
    static void composeAttachment(CommMsgBody& body, const Attachment& a);
    static void parseAttachment(CommMsgParser& parser, Attachment& a);

private:
    void _composeCompact(CommMsgBody& body, int form) const;
    void _parseCompact(CommMsgParser& parser, int form);
    void _clearLists();
    // attachmentCount from the attachments, the importers' numbers and their bits.
    void _setImportNumbers(uint32_t auxNumberA_, uint32_t auxNumberB_);
    static void _setBytes(PBlock& data, const char* bytes, size_t n);
};

#endif
