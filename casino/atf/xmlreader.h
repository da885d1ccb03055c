#ifndef casino_atf_xmlreader_h_included
#define casino_atf_xmlreader_h_included

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "plib/commsrvtime.h"
#include "plib/pblock.h"
#include "plib/pstring.h"

class CommMsgBody;

namespace Atf
{
// (name, value) pairs in the order they were read.
using XmlPairs = std::vector<std::pair<PString, PString>>;

// A forward-only scanner of the writer's XML form over buffered text: finds the next element by
// its start tag and collects its whole text up to the matching end tag (elements of the same name
// nested inside counted), without comments, an empty-element tag turned into a start and an end
// tag. Not a general XML parser: no CDATA, no document types, and an XML declaration must be
// skipped first. Not shared between threads.
class MsgXmlReader
{
public:
    virtual ~MsgXmlReader() = default;
    MsgXmlReader(const MsgXmlReader&) = delete;
    MsgXmlReader& operator=(const MsgXmlReader&) = delete;

    virtual bool hasMoreInput() = 0;
    // Reads at most maxCount characters into dest, ends them with a zero byte, returns the count.
    virtual int readInput(char* dest, int maxCount) = 0;

    // The next element's whole text (also left in text) and its name; null when the input holds no
    // further complete element.
    const char* nextElement(PString& name, PString& text);
    // The next element named message.
    const char* readMessageElement(PString& text);
    // Skips white space and an XML declaration; a declaration without "?>" is an assertion.
    void skipXmlDeclaration();

    int32_t getConsumed() const { return consumed; }
    int32_t getLine() const { return line; }

protected:
    MsgXmlReader() = default;

    std::unique_ptr<char[]> buffer; // null while the text is borrowed
    const char* textStart = "";     // the text not yet consumed, up to a zero byte
    int32_t bufferSize = 0;         // the storage's size
    int32_t consumed = 0;
    int32_t line = 1;

private:
    void _consume(size_t n);
    // Moves what is left to the front of the storage and reads more after it; false when no more
    // input can be read.
    bool _readMore();
    // Whether n characters can be seen from textStart, reading more as needed.
    bool _ensure(size_t n);
    bool _startsWith(const char* text, size_t n);
    bool _skipComment();
    bool _skipTo(const char* end, size_t n);
    bool _collect(const PString& name, PString& text);
    bool _copyTagRest(PString& text);
};

class MsgStringXmlReader : public MsgXmlReader
{
public:
    // Borrows text (not copied; it must outlive the reader).
    explicit MsgStringXmlReader(const char* text);
    // Copies the bytes (at most 2147483646).
    MsgStringXmlReader(const char* bytes, size_t length);
    explicit MsgStringXmlReader(const PString& text);

    bool hasMoreInput() override { return false; }
    int readInput(char*, int) override { return 0; }
};

// Reads a file through a 512-byte buffer, so that elements of any size straddle refills.
class MsgFileXmlReader : public MsgXmlReader
{
public:
    // A file that cannot be opened is reported on standard output; nothing is read then.
    explicit MsgFileXmlReader(const char* path);
    ~MsgFileXmlReader() override;

    bool hasMoreInput() override;
    int readInput(char* dest, int maxCount) override;

    static constexpr int32_t storageSize = 512;

private:
    FILE* file = nullptr;
};

// Reads the element after cursor and moves cursor past it: its name, its decoded content followed
// by one zero byte, its type name (empty without a type attribute) and, when attributes is given,
// every attribute of its start tag. Content holding child elements is kept raw. False when there is
// no further element or its content cannot be decoded or does not match its len attribute.
bool xmlReadElement(const char*& cursor, PString& name, PBlock& text, PString& type, XmlPairs* attributes = nullptr);
void skipSpaces(const char*& cursor, const char* end = nullptr);
// Skips white space and an XML declaration; a declaration without "?>" is an assertion.
void skipXmlDeclaration(const char*& cursor);
// The text of the element at a slash-separated path ("/message/msgid").
bool xmlFindString(const char* path, const char* text, PString& out);
// The decoded bytes of the body element at a path.
bool xmlFindMsgBody(const char* path, const char* text, CommMsgBody& out);
// out takes the text over, cut at its first zero byte; true when nothing was cut.
bool xmlAssignString(PBlock& text, PString& out);
// When the text ends with its zero byte, the body or block takes the bytes before it over.
bool xmlTextToMsgBody(PBlock& text, CommMsgBody& out);
bool xmlTextToBlock(PBlock& text, PBlock& out);
bool xmlDecodeToMsgBody(const char* encoded, int code, CommMsgBody& out);
// Entity-decodes, then decodes by content encoding; out holds the bytes and a zero byte.
bool xmlDecodeContent(const char* text, int code, PBlock& out);
// The five standard entities, in place.
void xmlUnescape(PString& text);
bool xmlParseSrvTime(const _PBlock& text, CommSrvTime& out);
// The child elements of a "<message>" text other than struct and body, with their raw texts.
bool xmlReadMessageFields(const char* text, XmlPairs& out);

// Every byte below 0x14 or above 0x7E as "&#xHH;".
void xmlEncodeNumericRefs(PString& text);
// "&#NNN;" and "&#xHH;" back to their bytes; 256 gives nothing, 0 and above 256 are assertions.
void xmlDecodeNumericRefs(PString& text);
}

#endif
