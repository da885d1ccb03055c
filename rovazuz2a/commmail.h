#ifndef rovazuz2a_commmail_h_included
#define rovazuz2a_commmail_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plib/pblock.h"
#include "plib/pstring.h"

// Limits on what crafted mail text may make the readers do; set them at start-up.
struct CommMailSettings
{
    // Comments nested deeper in an address list are read as comment text.
    static inline int maxCommentDepth = 32;
    // Multipart bodies nested deeper are refused.
    static inline int maxMultipartDepth = 16;
};

// One token of an address list. A type below 256 is a special character standing for itself.
struct _CommAddrToken
{
    enum
    {
        typeAtom = 256,
        typeQuotedString = 257,
        typeComment = 258,
        typeDomainLiteral = 259,
        typeAddressGroup = 260,
        typeGroupColon = 261,
        typeCommentText = 262,
    };

    int32_t type = 0;
    PString text;
    _CommAddrToken* prev = nullptr;
    _CommAddrToken* next = nullptr;
    _CommAddrToken* firstChild = nullptr;
    _CommAddrToken* lastChild = nullptr;
    _CommAddrToken* parent = nullptr;
};

// The tokens of one address list; owns every token, linked or not.
class _CommAddrTokenList
{
public:
    _CommAddrToken* first = nullptr;
    _CommAddrToken* last = nullptr;

    _CommAddrToken* make(int32_t type);
    // Links token (not linked yet) before `before`, or at the end when `before` is null.
    void insertBefore(_CommAddrToken* token, _CommAddrToken* before);
    void unlink(_CommAddrToken* token);
    static void appendChild(_CommAddrToken* parent, _CommAddrToken* child);

private:
    std::vector<std::unique_ptr<_CommAddrToken>> owned;
};

enum
{
    commFormatAddressClearFirst = 1,
    commFormatAddressBare = 2,
};

// Appends one full text and one lower-cased bare address per mailbox of the list, in text order.
void commParseAddressList(std::vector<PString>& texts, std::vector<PString>& addrs, const char* text);
// The first mailbox of the text; both empty when there is none.
void commParseAddress(PString& fullText, PString& addr, const char* text);
// The grouped tokens; null for a text without tokens.
std::unique_ptr<_CommAddrTokenList> _commTokenizeAddresses(const char* text);
// Serialises the address starting at token; returns the token after its closing ',' or ';'.
const _CommAddrToken* _commFormatAddress(PString& fullText, PString& addr, const _CommAddrToken* token, int mode);

// One Internet mail as structured data, composed into MIME text and read back from it.
class CommMail
{
public:
    enum : uint32_t
    {
        encodingMask = 0x7,
        flagFlowed = 0x10000000,
        flagDecoded = 0x40000000,
    };
    enum
    {
        kindTo = 0,
        kindCc = 1,
        kindBcc = 2,
    };

    struct Header
    {
        PString name;
        PString value;
    };
    struct MailAddress
    {
        int32_t kind = kindTo;
        PString text;
        PString addr;
        bool skip = false;
    };
    struct TextPart
    {
        uint32_t flags = 0;
        PString text;
        PString contentType;
        PString charset;
    };
    struct Attachment
    {
        PString text;
        bool binary = false;
        PBlock data;
        PString contentType;
        PString charset;
        PString name;
    };

    // The Content-Transfer-Encoding label of each index of TextPart::flags.
    static const char* const encodingLabels[5];

    std::vector<Header> headers;
    MailAddress from;
    MailAddress replyTo;
    int64_t date = 0;
    std::vector<MailAddress> recipients;
    PString subject;
    PString messageId;
    std::vector<TextPart> textParts;
    std::vector<Attachment> attachments;

    void addTextPart(const char* text, const char* charset = nullptr, uint32_t flags = 0,
                     const char* contentType = nullptr);
    void addHtmlPart(const char* text, const char* charset = nullptr, uint32_t flags = 0);
    void addBinaryAttachment(const uint8_t* data, size_t size, const char* contentType, const char* name = nullptr,
                             const char* charset = nullptr);
    void addTextAttachment(const char* text, const char* contentType, const char* charset = nullptr,
                           const char* name = nullptr);
    void addRecipient(int32_t kind, const char* addr);
    void addRecipient(int32_t kind, const char* text, const char* addr, bool skip);
    void addRecipients(int32_t kind, const char* list, bool skip = false);
    void setFrom(const char* text);
    void setReplyTo(const char* text);
    void addHeader(const char* name, const char* value);
    // Null when there is no such header.
    const char* getHeader(const char* name) const;
    bool hasTextPart(const char* contentType) const;

    void makeMessageId(const char* suffix, uint32_t a, uint32_t b);
    const char* parseMessageId(PString& suffix, uint32_t& a, uint32_t& b) const;

    // Appends the whole message. PInternalError for a header text that holds CR or LF, or a quoted
    // parameter that holds CR, LF or a double quote; PAssert for a recipient of an unknown kind.
    void compose(PString& out, bool includeBcc) const;

    // Fills the mail from received text; throws on a malformed header section or multipart body.
    void parse(const char* text, size_t length);
    // Appends the decoded bytes and ORs the encoding's index into flags; PInternalError
    // "Unknown encoding" for an encoding it does not know.
    static void decodeTransfer(PBlock& out, const uint8_t* data, size_t size, const char* encoding,
                               uint32_t& flags);

    // The texts a body part's headers give while they are read.
    struct PartTexts
    {
        PString contentType = "text/plain";
        PString charset;
        PString boundary;
        PString encoding;
        PString name;
        PString format;
    };

private:
    void _checkTexts() const;
    void _composeBody(PString& out, class _CommMailBoundary& boundaries) const;
    void _parseHeaderLine(const char* line, PartTexts& texts, bool topLevel);
    void _parsePart(const uint8_t* begin, const uint8_t* end, const PartTexts& texts, int depth);
    void _addTextPart(const uint8_t* begin, const uint8_t* end, const PartTexts& texts);
    void _addAttachment(const uint8_t* begin, const uint8_t* end, const PartTexts& texts);
};

// Readers of MIME header fields over a zero-terminated text; each moves the cursor past what it read.
class _CommMime
{
public:
    // Up to ':' (consumed); PInternalError "_CommMime: ':' expected in header" at the end.
    static void readName(PString& out, const char*& p);
    // Up to ';' (consumed) or the end; trailing blanks stay.
    static void readValue(PString& out, const char*& p);
    // name=value or name="value"; PInternalError for a missing '=' or text after a quoted value.
    static void readParam(PString& name, PString& value, const char*& p);
    // As readParam, but text without '=' is a value without a name; quote is '"' or 0.
    static void readParamLoose(PString& name, PString& value, const char*& p, char& quote);
    static const char* skipBlanks(const char* p);
    // The text with blanks cut at both ends.
    static PString trimmed(const char* text);
    // The text with blanks cut at its end.
    static void trimEnd(PString& text);
};

// Gathers header lines, joining lines that begin with a blank onto the pending one.
class _CommMimeUnfolder
{
public:
    // Takes one line; true with the finished header in `complete` when the line ends one (an
    // empty line finishes the last one).
    bool take(const PString& line, PString& complete);
    // The header still pending, if any (for a header section cut short).
    bool takeRest(PString& complete);

private:
    PString pending;
};

// Splits a multipart body at the delimiters of its boundary, byte by byte over [p, end).
class _CommMimeMultipart
{
public:
    _CommMimeMultipart(const uint8_t* begin, const uint8_t* end_, const char* boundary_)
        : p(begin), start(begin), end(end_), boundary(boundary_)
    {
    }

    void skipFirstBlock();
    void readHeaderLine(PString& out);
    // Appends the part's content to out (also when it throws); true after the closing delimiter.
    bool readBlock(PBlock& out);
    void expect(char c);
    // Bytes read from the start of the body.
    size_t position() const { return static_cast<size_t>(p - start); }

    static constexpr const char* endOfInputText = "_CommMimeMultipart: Unexpected end of input stream";

private:
    uint8_t next();

    const uint8_t* p;
    const uint8_t* start;
    const uint8_t* end;
    PString boundary;
};

#endif
