#include "rovazuz2a/commsgmlparser.h"

#include <cstring>
#include <string_view>

#include "plib/perror.h"
#include "plib/punireader.h"
#include "plib/pstringencoding.h"

namespace
{
const int endOfInput = -1;

// Named references, sorted, each with the unit it stands for.
struct CommSgmlEntity
{
    std::string_view name;
    uint16_t unit;
};
const CommSgmlEntity commSgmlEntities[] = {
    {"amp", 0x26}, {"apos", 0x27}, {"copy", 0xA9}, {"gt", 0x3E},     {"lt", 0x3C},
    {"nbsp", 0xA0}, {"quot", 0x22}, {"reg", 0xAE}, {"zwsp", 0x200B},
};

bool isBlank(int c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

int digitOf(int c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int lowerAscii(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
}

// Units with push-back: the input stream, or a stored attribute value.
class CommSgmlParser::_Source
{
public:
    virtual ~_Source() = default;
    virtual int get() = 0;
    virtual void unget(int unit) = 0;
};

// The input stream; counts every LF consumed, and uncounts a pushed-back one.
class CommSgmlParser::_StreamSource : public CommSgmlParser::_Source
{
public:
    _StreamSource(PUniReader& reader_, int& line_) : reader(reader_), line(line_) {}
    int get() override
    {
        int c = reader.getChar();
        if (c == '\n')
            ++line;
        return c;
    }
    void unget(int unit) override
    {
        if (unit == '\n')
            --line;
        reader.ungetChar(unit);
    }

private:
    PUniReader& reader;
    int& line;
};

// A stored value; what a reference pushes back was read from it, so stepping back suffices.
class CommSgmlParser::_UnitSource : public CommSgmlParser::_Source
{
public:
    explicit _UnitSource(const std::vector<uint16_t>& units_) : units(units_) {}
    int get() override { return pos < units.size() ? units[pos++] : (++pos, endOfInput); }
    void unget(int) override { --pos; }

private:
    const std::vector<uint16_t>& units;
    size_t pos = 0;
};

CommSgmlParser::CommSgmlParser(const PStringEncoding* encoding_, uint32_t textMode_, void* context_)
    : encoding(encoding_), textMode(textMode_), context(context_)
{
}

void CommSgmlParser::parse(PUniInputStream& input)
{
    line = 1;
    textEnd = textBuffer;
    PUniReader reader(&input);
    _StreamSource source(reader, line);
    stream = &source;
    struct Detach
    {
        _StreamSource*& s;
        ~Detach() { s = nullptr; }
    } detach{stream};

    for (;;) {
        int c = source.get();
        if (c == endOfInput) {
            _flushText();
            processEnd();
            return;
        }
        if (c == '&') {
            _appendText(_readReference(source));
        } else if (c == '<') {
            int next = source.get();
            if (next == '!') {
                _skipDeclaration();
            } else {
                source.unget(next);
                _readTag();
            }
        } else {
            _appendText(c);
        }
    }
}

void CommSgmlParser::_appendText(int unit)
{
    PASSERT(unit != 0);
    *textEnd++ = static_cast<uint16_t>(unit);
    if (textEnd == textBuffer + textBufferSize)
        _flushText();
}

void CommSgmlParser::_flushText()
{
    if (textEnd == textBuffer)
        return;
    const uint16_t* end = textEnd;
    textEnd = textBuffer;
    if (textMode != 0) {
        processUnicodeText(textBuffer, end);
        return;
    }
    PString text;
    _convert(text, textBuffer, end);
    processText(text.c_str(), text.c_str() + text.length());
}

void CommSgmlParser::_convert(PString& out, const uint16_t* begin, const uint16_t* end) const
{
    for (const uint16_t* u = begin; u < end; ++u)
        encoding->append(out, *u);
}

void CommSgmlParser::_skipDeclaration()
{
    int c = stream->get();
    bool comment = false;
    if (c == '-') {
        c = stream->get();
        comment = c == '-';
    }
    if (!comment) {
        while (c != '>' && c != endOfInput)
            c = stream->get();
        return;
    }
    // A comment ends at the first "-->" after its opening "<!--".
    int dashes = 0;
    for (c = stream->get(); c != endOfInput; c = stream->get()) {
        if (c == '>' && dashes >= 2)
            return;
        dashes = c == '-' ? dashes + 1 : 0;
    }
}

int CommSgmlParser::_skipBlanks()
{
    int c = stream->get();
    while (isBlank(c))
        c = stream->get();
    return c;
}

void CommSgmlParser::_readTag()
{
    std::vector<uint16_t>& units = nameUnits;
    units.clear();
    int c = stream->get();
    while (c != endOfInput && c != '>' && c != '<' && !isBlank(c)) {
        units.push_back(static_cast<uint16_t>(c));
        c = stream->get();
    }
    PString name;
    _convert(name, units.data(), units.data() + units.size());
    _flushText();
    if (!isBlank(c)) {
        if (c == '<')
            stream->unget(c);
        processTag(name.c_str(), nullptr);
        return;
    }
    AttributeList attributes;
    _readAttributes(attributes);
    processTag(name.c_str(), &attributes);
}

void CommSgmlParser::_readAttributes(AttributeList& attributes)
{
    for (;;) {
        int c = _skipBlanks();
        if (c == '<')
            stream->unget(c);
        if (c == '<' || c == '>' || c == endOfInput)
            return;

        std::vector<uint16_t>& name = nameUnits;
        name.clear();
        while (c != endOfInput && c != '=' && c != '<' && c != '>' && !isBlank(c)) {
            name.push_back(static_cast<uint16_t>(c));
            c = stream->get();
        }
        Attribute attribute;
        _convert(attribute.name, name.data(), name.data() + name.size());
        if (isBlank(c)) {
            c = _skipBlanks();
            if (c != '=') {
                stream->unget(c);
                attributes.push_back(std::move(attribute));
                continue;
            }
        }
        if (c != '=') {
            if (c == '<')
                stream->unget(c);
            attributes.push_back(std::move(attribute));
            return;
        }
        std::vector<uint16_t>& value = valueUnits;
        value.clear();
        bool tagEnded = _readValue(_skipBlanks(), value);
        attribute.hasValue = true;
        _convertValue(attribute.value, value);
        attributes.push_back(std::move(attribute));
        if (tagEnded)
            return;
    }
}

bool CommSgmlParser::_readValue(int c, std::vector<uint16_t>& value)
{
    const int quote = c == '"' || c == '\'' ? c : 0;
    if (quote)
        c = stream->get();
    for (;; c = stream->get()) {
        if (c == '<') {
            stream->unget(c);
            return true;
        }
        if (c == '>' || c == endOfInput)
            return true;
        if (quote ? c == quote : isBlank(c))
            return false;
        value.push_back(static_cast<uint16_t>(c));
    }
}

void CommSgmlParser::_convertValue(PString& out, const std::vector<uint16_t>& units) const
{
    _UnitSource source(units);
    for (int c = source.get(); c != endOfInput; c = source.get()) {
        if (c == '&')
            c = _readReference(source);
        encoding->append(out, static_cast<unsigned>(c));
    }
}

int CommSgmlParser::_readReference(_Source& source)
{
    // Units read after "&" and not yet matched: a match consumes what it covers, so what waits is at
    // most "#x" and the unit that stopped them, or a name's prefix and the unit after it, however many
    // leading zeros a number has.
    struct Lookahead
    {
        int units[8];
        size_t n = 0;
        void push_back(int c) { units[n++] = c; }
        void consume() { n = 0; }
        size_t size() const { return n; }
        int operator[](size_t i) const { return units[i]; }
    } read;
    bool matched = false;
    int result = '&';

    int c = source.get();
    read.push_back(c);
    if (c == '#') {
        c = source.get();
        read.push_back(c);
        int base = 10;
        if (c == 'x' || c == 'X') {
            base = 16;
            c = source.get();
            read.push_back(c);
        }
        uint32_t value = 0;
        for (int d; (d = digitOf(c, base)) >= 0; read.push_back(c = source.get())) {
            uint32_t next = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
            if (next > 0xFFFF)
                break;
            value = next;
            read.consume();
            matched = true;
            result = static_cast<int>(value);
        }
    } else {
        char letters[8];
        size_t n = 0;
        for (;;) {
            if (c < 0 || c > 127 || n == sizeof(letters))
                break;
            letters[n] = static_cast<char>(lowerAscii(c));
            std::string_view prefix(letters, n + 1);
            bool continues = false;
            for (const CommSgmlEntity& e : commSgmlEntities) {
                if (e.name.starts_with(prefix))
                    continues = true;
                if (e.name == prefix) {
                    read.consume();
                    matched = true;
                    result = e.unit;
                }
            }
            if (!continues)
                break;
            ++n;
            read.push_back(c = source.get());
        }
    }

    const size_t keep = matched && read.size() > 0 && read[0] == ';' ? 1 : 0;
    for (size_t i = read.size(); i > keep; --i)
        source.unget(read[i - 1]);
    return result;
}

namespace
{
template <class Equal>
bool findAttributeBy(CommSgmlParser::AttributeList* attributes, const char*& value, Equal equal)
{
    if (!attributes)
        return false;
    for (CommSgmlParser::Attribute& a : *attributes) {
        if (equal(a.name.c_str())) {
            a.used = true;
            value = a.valueOrNull();
            return true;
        }
    }
    return false;
}
}

bool CommSgmlParser::findAttribute(AttributeList* attributes, const char* name, const char*& value,
                                   const PStringEncoding* encoding)
{
    const bool ascii = encoding->traits & PStringEncoding::traitsAsciiIgnoreCase;
    return findAttributeBy(attributes, value, [&](const char* candidate) {
        return (ascii ? PString::compareIgnoreCase(candidate, name) : encoding->compareIgnoreCase(candidate, name)) == 0;
    });
}

bool CommSgmlParser::findAttributeExact(AttributeList* attributes, const char* name, const char*& value,
                                        const PStringEncoding* encoding)
{
    const bool bytes = encoding->traits & PStringEncoding::traitsStrcmp;
    return findAttributeBy(attributes, value, [&](const char* candidate) {
        return (bytes ? std::strcmp(candidate, name) : encoding->compare(candidate, name)) == 0;
    });
}

void CommSgmlParser::addAttribute(AttributeList& attributes, const char* name, const char* value)
{
    Attribute a;
    a.name = name;
    a.hasValue = value != nullptr;
    if (value)
        a.value = value;
    attributes.push_back(std::move(a));
}

void CommSgmlParser::reportUnusedAttributes(const AttributeList* attributes, CommSgmlWarningSink* sink, int code)
{
    if (!attributes || !sink)
        return;
    for (const Attribute& a : *attributes) {
        if (a.used)
            continue;
        PString text("unused attribute '");
        text.append(a.name).append("' - ignored");
        sink->warning(code, text.c_str());
    }
}

void CommSgmlParser::appendEscaped(PString& out, uint16_t ch, bool escapeQuote, const PStringEncoding* encoding)
{
    switch (ch) {
    case 0:
        return;
    case '&':
        out.append("&amp;");
        return;
    case '<':
        out.append("&lt;");
        return;
    case '>':
        out.append("&gt;");
        return;
    case '"':
        if (escapeQuote) {
            out.append("&quot;");
            return;
        }
        break;
    }
    encoding->append(out, ch);
}

void CommSgmlParser::copyAttributes(const AttributeList* attributes,
                                    std::vector<std::pair<const char*, const char*>>& out)
{
    if (!attributes)
        return;
    for (const Attribute& a : *attributes)
        out.emplace_back(a.name.c_str(), a.valueOrNull());
}

void CommSgmlParser::copyAttributes(const AttributeList* attributes, std::vector<std::pair<PString, PString>>& out)
{
    if (!attributes)
        return;
    for (const Attribute& a : *attributes)
        out.emplace_back(a.name, a.value);
}
