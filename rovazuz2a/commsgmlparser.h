#ifndef rovazuz2a_commsgmlparser_h_included
#define rovazuz2a_commsgmlparser_h_included

#include <cstdint>
#include <utility>
#include <vector>

#include "plib/pstring.h"

class PStringEncoding;
class PUniInputStream;
class PUniReader;

// Where a markup reader sends its warnings.
class CommSgmlWarningSink
{
public:
    virtual ~CommSgmlWarningSink() = default;
    virtual void warning(int code, const char* text) = 0;
};

// A tolerant tokenizer of SGML text over UTF-16 units: runs of text, tags with their attributes,
// then one end call. It never rejects markup: comments and declarations are dropped, character
// references resolved, and the derived parser decides what a tag means. The only error is a unit
// of 0 in the text (PAssert).
class CommSgmlParser
{
public:
    struct Attribute
    {
        bool used = false;
        PString name;
        PString value;
        bool hasValue = false; // false for an attribute written without "="

        // Null for an attribute without value.
        const char* valueOrNull() const { return hasValue ? value.c_str() : nullptr; }
    };
    using AttributeList = std::vector<Attribute>;

    static constexpr int textBufferSize = 256;

    // textMode 0 delivers text as 8-bit text through processText, any other value as units through
    // processUnicodeText. Neither the encoding nor the context is owned.
    CommSgmlParser(const PStringEncoding* encoding, uint32_t textMode, void* context);
    virtual ~CommSgmlParser() = default;
    CommSgmlParser(const CommSgmlParser&) = delete;
    CommSgmlParser& operator=(const CommSgmlParser&) = delete;

    // Tokenizes the whole stream; returns after processEnd.
    void parse(PUniInputStream& input);

    // The first attribute named name ignoring case (ASCII letters when the encoding says so, else
    // the encoding's own comparison); marks it used. value is null for an attribute without value.
    static bool findAttribute(AttributeList* attributes, const char* name, const char*& value,
                              const PStringEncoding* encoding);
    // The same with an exact comparison.
    static bool findAttributeExact(AttributeList* attributes, const char* name, const char*& value,
                                   const PStringEncoding* encoding);
    // value may be null.
    static void addAttribute(AttributeList& attributes, const char* name, const char* value);
    // Warns "unused attribute '<name>' - ignored" for each attribute not marked used.
    static void reportUnusedAttributes(const AttributeList* attributes, CommSgmlWarningSink* sink, int code);
    // Appends ch in the encoding, with "&", "<", ">" (and with escapeQuote the double quote) as
    // entities; 0 appends nothing.
    static void appendEscaped(PString& out, uint16_t ch, bool escapeQuote, const PStringEncoding* encoding);
    // The pointers stay valid while the list does.
    static void copyAttributes(const AttributeList* attributes,
                               std::vector<std::pair<const char*, const char*>>& out);
    static void copyAttributes(const AttributeList* attributes, std::vector<std::pair<PString, PString>>& out);

    int getLine() const { return line; }
    void* getContext() const { return context; }

protected:
    virtual void processText(const char* /*begin*/, const char* /*end*/) {}
    virtual void processUnicodeText(const uint16_t* /*begin*/, const uint16_t* /*end*/) {}
    // attributes is null when the tag had no attribute part; it lives only during the call.
    virtual void processTag(const char* /*name*/, AttributeList* /*attributes*/) {}
    virtual void processEnd() {}

    const PStringEncoding* encoding;

private:
    class _Source;
    class _StreamSource;
    class _UnitSource;

    void _appendText(int unit);
    void _flushText();
    void _skipDeclaration();
    void _readTag();
    // Reads the attribute part up to the end of the tag.
    void _readAttributes(AttributeList& attributes);
    // Reads a value after "=" and its blanks; true when the value also ended the tag.
    bool _readValue(int first, std::vector<uint16_t>& value);
    int _skipBlanks();
    void _convert(PString& out, const uint16_t* begin, const uint16_t* end) const;
    void _convertValue(PString& out, const std::vector<uint16_t>& units) const;
    // After "&": the unit the reference stands for, or "&" when nothing matched.
    static int _readReference(_Source& source);

    uint32_t textMode;
    uint16_t textBuffer[textBufferSize];
    uint16_t* textEnd = textBuffer;
    void* context;
    int line = 0;
    _StreamSource* stream = nullptr; // during parse
    // Units of the name and the value being read, kept between tags for their capacity.
    std::vector<uint16_t> nameUnits;
    std::vector<uint16_t> valueUnits;
};

#endif
