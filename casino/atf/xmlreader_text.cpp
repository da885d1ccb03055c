// The reader's operations on a text cursor.
#include <cstring>

#include "casino/atf/atfblanks.h"
#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"
#include "plib/perror.h"
#include "plib/pnumber.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
using Atf::isBlank;
using Atf::trimEnd;

struct Entity
{
    const char* text;
    char ch;
};
constexpr Entity entities[] = {
    {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'},
};

// The entity at p, or null.
const Entity* entityAt(const char* p)
{
    for (const Entity& e : entities)
        if (strncmp(p, e.text, strlen(e.text)) == 0)
            return &e;
    return nullptr;
}

struct TypeCode
{
    char code;
    const char* type;
};
constexpr TypeCode typeCodes[] = {
    {'1', "BYTE"},  {'2', "UINT16"}, {'4', "UINT32"},      {'5', "INT8"}, {'6', "INT16"}, {'7', "INT32"}, {'8', "UINT64"},
    {'9', "INT64"}, {'B', "PBlock"}, {'c', "char"}, {'f', "bool"}, {'m', "CommMsgBody"},  {'s', "PString"},
};

void assignType(const PString& value, PString& type)
{
    if (value.isEmpty()) {
        type.assign("PString");
        return;
    }
    if (value.length() > 1) {
        type.assign(value);
        return;
    }
    for (const TypeCode& t : typeCodes)
        if (t.code == value.c_str()[0]) {
            type.assign(t.type);
            return;
        }
    PASSERT(false);
}

int encodingCode(const PString& name)
{
    if (name.isEmpty() || name == "ASCII")
        return Atf::xmlEncodingAscii;
    if (name == "BIN")
        return Atf::xmlEncodingBin;
    if (name == "QP")
        return Atf::xmlEncodingQp;
    return 0;
}

bool isTypeAttribute(const PString& name)
{
    const char* n = name.c_str();
    return name == "t" || name == "type" || (name.length() >= 5 && strcmp(n + name.length() - 5, ":type") == 0);
}

// What the start tag's attributes say about the content.
struct ElementAttributes
{
    bool hasEncoding = false;
    PString encoding;
    bool hasLength = false;
    uint32_t length = 0;
};

// Reads the attributes between the tag name and the tag's '>'.
void readAttributes(const char* p, const char* end, ElementAttributes& found, PString& type, Atf::XmlPairs* out)
{
    for (;;) {
        p = Atf::skipBlanks(p, end);
        const char* eq = static_cast<const char*>(memchr(p, '=', static_cast<size_t>(end - p)));
        if (!eq)
            return;
        const char* nameEnd = trimEnd(p, eq);
        if (nameEnd == p)
            return;
        PString name(p, nameEnd);
        const char* v = Atf::skipBlanks(eq + 1, end);
        PString value;
        if (v < end && (*v == '\'' || *v == '"')) {
            const char* close = static_cast<const char*>(memchr(v + 1, *v, static_cast<size_t>(end - v - 1)));
            if (!close)
                return;
            value.assignN(v + 1, close - v - 1);
            p = close + 1;
        } else {
            const char* q = v;
            while (q < end && !isBlank(*q))
                ++q;
            value.assignN(v, q - v);
            p = q;
        }
        Atf::xmlUnescape(value);
        if (name == "ec" || name == "encoding") {
            found.hasEncoding = true;
            found.encoding = value;
        } else if (name == "len") {
            found.hasLength = true;
            found.length = p_atou(value.c_str());
        } else if (isTypeAttribute(name))
            assignType(value, type);
        if (out)
            out->emplace_back(std::move(name), std::move(value));
    }
}

void setText(PBlock& text, const char* bytes, size_t n)
{
    text.alloc(0);
    uint8_t* to = text._realloc(n + 1);
    memcpy(to, bytes, n);
    to[n] = 0;
}

// The decoded content bytes, zero byte not counted.
size_t decodedLength(const PBlock& text)
{
    return text.size() ? text.size() - 1 : 0;
}

bool decodeBin(const char* p, PBlock& out)
{
    for (; *p; ++p) {
        if (*p == ' ')
            continue;
        const int hi = p_hexDigit(p[0]);
        const int lo = hi < 0 ? -1 : p_hexDigit(p[1]);
        if (lo < 0)
            return false;
        *out._realloc(1) = static_cast<uint8_t>(hi << 4 | lo);
        ++p;
    }
    return true;
}

bool decodeQp(const char* p, PBlock& out)
{
    for (; *p; ++p) {
        if (*p != '=') {
            *out._realloc(1) = static_cast<uint8_t>(*p);
            continue;
        }
        const int hi = p_hexDigit(p[1]);
        const int lo = hi < 0 ? -1 : p_hexDigit(p[2]);
        if (lo < 0)
            return false;
        *out._realloc(1) = static_cast<uint8_t>(hi << 4 | lo);
        p += 2;
    }
    return true;
}

bool holdsZero(const uint8_t* bytes, size_t n)
{
    return n > 0 && memchr(bytes, 0, n);
}

bool endsWithZero(const PBlock& text)
{
    return text.size() > 0 && text.ptr()[text.size() - 1] == 0;
}

// Finds the element named name among the elements of text.
bool findElement(const char* text, const char* name, size_t nameLength, PBlock& found, PString& type)
{
    PString elementName;
    for (const char* cursor = text; Atf::xmlReadElement(cursor, elementName, found, type);) {
        if (holdsZero(found.ptr(), decodedLength(found)))
            return false;
        if (elementName.length() == nameLength && strncmp(elementName.c_str(), name, nameLength) == 0)
            return true;
    }
    return false;
}
}

namespace Atf
{
bool xmlReadElement(const char*& cursor, PString& name, PBlock& text, PString& type, XmlPairs* attributes)
{
    PString element;
    {
        MsgStringXmlReader reader(cursor);
        if (!reader.nextElement(name, element) || element.isEmpty())
            return false;
        cursor += reader.getConsumed();
    }
    const char* e = element.c_str();
    const char* tagEnd = strchr(e, '>');
    PASSERT(e[0] == '<' && tagEnd);
    const char* contentEnd = strrchr(e, '<');
    PASSERT(contentEnd > tagEnd);

    const char* nameEnd = e + 1;
    while (nameEnd < tagEnd && !isBlank(*nameEnd))
        ++nameEnd;
    name.assignN(e + 1, nameEnd - e - 1);
    type.assign("");
    ElementAttributes found;
    if (nameEnd < tagEnd)
        readAttributes(nameEnd, tagEnd, found, type, attributes);

    PString content(tagEnd + 1, contentEnd);
    if (content.isEmpty())
        setText(text, "", 0);
    else if (found.hasEncoding) {
        PASSERT(!strchr(content.c_str(), '<'));
        if (!xmlDecodeContent(content.c_str(), encodingCode(found.encoding), text))
            return false;
    } else {
        // Child elements stay raw for the caller to read in turn.
        if (!strchr(content.c_str(), '<'))
            xmlUnescape(content);
        setText(text, content.c_str(), content.length());
    }
    const size_t n = decodedLength(text);
    return !found.hasLength || found.length == n || found.length == n + 1;
}

void skipSpaces(const char*& cursor, const char* end)
{
    while ((!end || cursor < end) && isBlank(*cursor))
        ++cursor;
}

void skipXmlDeclaration(const char*& cursor)
{
    skipSpaces(cursor);
    if (strncmp(cursor, "<?xml", 5) != 0)
        return;
    const char* close = strstr(cursor, "?>");
    PASSERT(close);
    cursor = close + 2;
}

bool xmlFindString(const char* path, const char* text, PString& out)
{
    PString scope(text);
    PBlock found;
    PString type;
    for (;;) {
        while (*path == '/')
            ++path;
        if (!*path)
            return false;
        const char* componentEnd = strchr(path, '/');
        if (!componentEnd)
            componentEnd = path + strlen(path);
        if (!findElement(scope.c_str(), path, static_cast<size_t>(componentEnd - path), found, type))
            return false;
        path = componentEnd;
        while (*path == '/')
            ++path;
        if (!*path) {
            out.moveFrom(found);
            return true;
        }
        scope.moveFrom(found);
    }
}

bool xmlFindMsgBody(const char* path, const char* text, CommMsgBody& out)
{
    while (*path == '/')
        ++path;
    const char* end = path + strlen(path);
    while (end > path && end[-1] == '/')
        --end;
    if (end - path <= 1)
        return false;
    const char* lastSlash = end;
    while (lastSlash > path && lastSlash[-1] != '/')
        --lastSlash;
    const PString elementName(lastSlash, end);
    PString scope(text);
    if (lastSlash > path && !xmlFindString(PString(path, lastSlash).c_str(), text, scope))
        return false;
    PString name, type;
    PBlock found;
    for (const char* cursor = scope.c_str(); xmlReadElement(cursor, name, found, type);) {
        if (name != elementName || !(type.isEmpty() || type == "CommMsgBody"))
            continue;
        return xmlTextToMsgBody(found, out);
    }
    return false;
}

bool xmlAssignString(PBlock& text, PString& out)
{
    const size_t n = decodedLength(text);
    const bool whole = !holdsZero(text.ptr(), endsWithZero(text) ? n : text.size());
    out.moveFrom(text);
    return whole;
}

bool xmlTextToMsgBody(PBlock& text, CommMsgBody& out)
{
    if (!endsWithZero(text))
        return false;
    text.cut(text.size() - 1);
    out.moveFromPBlock(text);
    return true;
}

bool xmlTextToBlock(PBlock& text, PBlock& out)
{
    if (!endsWithZero(text))
        return false;
    text.cut(text.size() - 1);
    out.moveFrom(text);
    return true;
}

bool xmlDecodeToMsgBody(const char* encoded, int code, CommMsgBody& out)
{
    PBlock bytes;
    return xmlDecodeContent(encoded, code, bytes) && xmlTextToMsgBody(bytes, out);
}

bool xmlDecodeContent(const char* text, int code, PBlock& out)
{
    PString plain(text);
    xmlUnescape(plain);
    out.alloc(0);
    bool ok = true;
    if (code == xmlEncodingBin)
        ok = decodeBin(plain.c_str(), out);
    else if (code == xmlEncodingQp)
        ok = decodeQp(plain.c_str(), out);
    else if (!plain.isEmpty())
        memcpy(out._realloc(plain.length()), plain.c_str(), plain.length());
    if (!ok)
        return false;
    *out._realloc(1) = 0;
    return true;
}

void xmlUnescape(PString& text)
{
    const char* p = text.c_str();
    for (; *p; ++p)
        if (*p == '&' && entityAt(p))
            break;
    if (!*p)
        return;
    PString plain;
    plain.appendN(text.c_str(), p - text.c_str());
    while (*p) {
        const Entity* e = *p == '&' ? entityAt(p) : nullptr;
        if (e) {
            plain.appendChar(e->ch);
            p += strlen(e->text);
        } else
            plain.appendChar(*p++);
    }
    text.swap(plain);
}

bool xmlParseSrvTime(const _PBlock& text, CommSrvTime& out)
{
    PBlock copy(text);
    PString children;
    if (!xmlAssignString(copy, children))
        return false;
    struct Field
    {
        const char* name;
        const char* type;
        uint8_t* byte;
    };
    const Field fields[] = {
        {"month", "BYTE", &out._month},   {"day", "BYTE", &out._day},       {"hour", "BYTE", &out._hour},
        {"minute", "BYTE", &out._minute}, {"second", "BYTE", &out._second}, {"wday", "BYTE", &out._wday},
    };
    PString name, type, value;
    PBlock element;
    for (const char* cursor = children.c_str(); xmlReadElement(cursor, name, element, type);) {
        value.moveFrom(element);
        if (name == "year") {
            if (!(type.isEmpty() || type == "UINT16"))
                return false;
            out._year = static_cast<uint16_t>(p_atou(value.c_str()));
            continue;
        }
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (name == f.name)
                field = &f;
        if (!field || !(type.isEmpty() || type == field->type))
            return false;
        *field->byte = static_cast<uint8_t>(p_atou(value.c_str()));
    }
    return true;
}

bool xmlReadMessageFields(const char* text, XmlPairs& out)
{
    constexpr char open[] = "<message>";
    if (strncmp(text, open, sizeof open - 1) != 0)
        return false;
    MsgStringXmlReader reader(text + sizeof open - 1);
    PString name, element;
    while (reader.nextElement(name, element)) {
        if (name == "struct" || name == "body")
            continue;
        const char* gt = strchr(element.c_str(), '>');
        const char* lt = strrchr(element.c_str(), '<');
        if (!gt || !lt || lt < gt)
            return false;
        out.emplace_back(name, PString(gt + 1, lt));
    }
    return true;
}

void xmlEncodeNumericRefs(PString& text)
{
    PString encoded;
    for (const char* p = text.c_str(); *p; ++p) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b < 0x14 || b > 0x7E)
            encoded.append("&#x").appendHexInt(b).appendChar(';');
        else
            encoded.appendChar(*p);
    }
    text.swap(encoded);
}

void xmlDecodeNumericRefs(PString& text)
{
    PString decoded;
    for (const char* p = text.c_str(); *p;) {
        if (p[0] != '&' || p[1] != '#') {
            decoded.appendChar(*p++);
            continue;
        }
        const bool hex = p[2] == 'x' || p[2] == 'X';
        const char* q = p + (hex ? 3 : 2);
        const char* digits = q;
        uint32_t value = 0;
        for (int d; (d = hex ? p_hexDigit(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1)) >= 0; ++q)
            value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x10000);
        if (q == digits || *q != ';') {
            decoded.appendChar(*p++);
            continue;
        }
        PASSERT(value >= 1 && value <= 256);
        if (value < 256)
            decoded.appendChar(static_cast<char>(value));
        p = q + 1;
    }
    text.swap(decoded);
}
}
