#include "commextlib/commextemail.h"

#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commaddress.h"
#include "rovazuz2a/commhttptext.h"
#include "rovazuz2a/commmail.h"

namespace
{
const int maxColumns = 990;

const char* const addressHeaders[] = {"From", "To", "Reply-To", "Sender", "Cc", "Bcc", "Return-path"};

bool equalsIgnoreCase(const PString& a, const char* b)
{
    return PString::compareIgnoreCase(a.c_str(), b) == 0;
}

const CommExtEmail::Header* findHeader(const CommExtEmail::Part& part, const char* name)
{
    for (const CommExtEmail::Header& h : part.headers)
        if (equalsIgnoreCase(h.name, name))
            return &h;
    return nullptr;
}

const CommExtEmail::Param* findParam(const CommExtEmail::Header& header, const char* name)
{
    for (const CommExtEmail::Param& p : header.params)
        if (equalsIgnoreCase(p.name, name))
            return &p;
    return nullptr;
}

// The value and parameters of a header of the general form, read from after its ':'.
void readGeneralHeader(CommExtEmail::Header& header, const char* rest, bool trimValue)
{
    _CommMime::readValue(header.value, rest);
    if (trimValue)
        _CommMime::trimEnd(header.value);
    for (rest = _CommMime::skipBlanks(rest); *rest;) {
        CommExtEmail::Param& param = header.params.emplace_back();
        _CommMime::readParamLoose(param.name, param.value, rest, param.quote);
        _CommMime::trimEnd(param.name);
        _CommMime::trimEnd(param.value);
    }
}

PString readHeaderName(const char*& rest)
{
    PString name;
    _CommMime::readName(name, rest);
    _CommMime::trimEnd(name);
    return name;
}

// Writes a value from column `column`, breaking lines that would pass the column limit after the
// last comma, else the last space, else at the limit. Returns the column after it.
int appendFolded(PString& out, const char* value, int column)
{
    size_t rest = strlen(value);
    while (column + static_cast<int>(rest) > maxColumns) {
        const size_t span = column < maxColumns ? static_cast<size_t>(maxColumns - column) : 1;
        size_t cut = 0;
        for (const char* breakAfter : {",", " "}) {
            for (size_t i = span; i-- > 1;)
                if (value[i] == *breakAfter) {
                    cut = i + 1;
                    break;
                }
            if (cut)
                break;
        }
        if (!cut)
            cut = span;
        out.appendN(value, static_cast<ptrdiff_t>(cut)).append("\r\n ");
        value += cut;
        rest -= cut;
        column = 1;
    }
    out.append(value);
    return column + static_cast<int>(rest);
}

void formatPartHeaders(PString& out, const CommExtEmail::Part& part)
{
    for (const CommExtEmail::Header& h : part.headers) {
        out.append(h.name).append(": ");
        int column = appendFolded(out, h.value.c_str(), static_cast<int>(h.name.length()) + 2);
        for (const CommExtEmail::Param& p : h.params) {
            PString text;
            if (!p.name.isEmpty()) {
                text.append(p.name).appendChar('=');
                if (p.quote)
                    text.appendChar(p.quote);
                text.append(p.value);
                if (p.quote)
                    text.appendChar(p.quote);
            } else
                text = p.value;
            const int length = static_cast<int>(text.length());
            if (column + 2 + length <= maxColumns) {
                out.append("; ");
                column += 2 + length;
            } else {
                out.append(";\r\n ");
                column = 1 + length;
            }
            out.append(text);
        }
        out.append("\r\n");
    }
    out.append("\r\n");
}

void formatPart(PString& out, const CommExtEmail::Part& part)
{
    formatPartHeaders(out, part);
    if (!part.body.isEmpty()) {
        out.append(part.body);
        return;
    }
    for (const auto& sub : part.subParts)
        formatPart(out, *sub);
}

bool findPartBody(const CommExtEmail::Part& part, const char* contentType, PString& body, PString& encoding,
                  PString& charset)
{
    const CommExtEmail::Header* type = findHeader(part, "content-type");
    if (!type)
        return false;
    if (PString::compareIgnoreCaseN(type->value.c_str(), "multipart/", 10) == 0) {
        for (const auto& sub : part.subParts)
            if (findPartBody(*sub, contentType, body, encoding, charset))
                return true;
        return false;
    }
    if (!equalsIgnoreCase(type->value, contentType) || findParam(*type, "name"))
        return false;
    if (const CommExtEmail::Header* disposition = findHeader(part, "Content-Disposition"))
        if (disposition->value != "inline")
            return false;
    const CommExtEmail::Header* transfer = findHeader(part, "Content-Transfer-Encoding");
    encoding = transfer ? transfer->value : PString();
    const CommExtEmail::Param* cs = findParam(*type, "charset");
    charset = cs ? cs->value : PString();
    body = part.body;
    return true;
}
} // namespace

void CommExtEmail::load(const char* text)
{
    const size_t bodyOffset = _readHeaders(text, nullptr);
    if (!error)
        _loadBodies(top, text + bodyOffset, nullptr, 0);
}

void CommExtEmail::load(const char* text, size_t length)
{
    const size_t bodyOffset = _readHeaders(text, &length);
    if (!error) {
        const size_t rest = length - bodyOffset;
        _loadBodies(top, text + bodyOffset, &rest, 0);
    }
}

size_t CommExtEmail::_readHeaders(const char* text, const size_t* length)
{
    const char* cursor = text;
    _CommMimeUnfolder unfolder;
    PString complete;
    for (;;) {
        PString line;
        bool ended;
        if (length) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(cursor);
            ended = CommHttpText::readLineCRLF(line, p, *length - static_cast<size_t>(cursor - text));
            cursor = reinterpret_cast<const char*>(p);
        } else
            ended = readLineToNul(line, cursor);
        if (!ended) {
            if (!tolerant)
                throw PInternalError("ParsedEmail: Unexpected end of message");
            error = true;
            if (unfolder.take(line, complete))
                _addHeaderLine(complete.c_str());
            if (unfolder.takeRest(complete))
                _addHeaderLine(complete.c_str());
            return static_cast<size_t>(cursor - text);
        }
        if (unfolder.take(line, complete))
            _addHeaderLine(complete.c_str());
        if (line.isEmpty())
            return static_cast<size_t>(cursor - text);
    }
}

void CommExtEmail::_addHeaderLine(const char* line)
{
    const char* rest = line;
    Header& header = top.headers.emplace_back();
    header.name = readHeaderName(rest);
    for (const char* name : addressHeaders) {
        if (!equalsIgnoreCase(header.name, name))
            continue;
        header.value = _CommMime::trimmed(rest);
        std::vector<PString> texts, addrs;
        commParseAddressList(texts, addrs, header.value.c_str());
        for (size_t i = 0; i < texts.size(); ++i)
            addresses.push_back(AddressEntry{header.name, std::move(texts[i]), std::move(addrs[i])});
        return;
    }
    if (equalsIgnoreCase(header.name, "Subject"))
        header.value = _CommMime::trimmed(rest);
    else
        readGeneralHeader(header, rest, false);
}

void CommExtEmail::_addPartHeaderLine(Part& part, const char* line)
{
    const char* rest = line;
    Header& header = part.headers.emplace_back();
    header.name = readHeaderName(rest);
    readGeneralHeader(header, rest, true);
}

void CommExtEmail::_logSplit(const char* text, size_t size) const
{
    if (!quiet)
        PLogRaw(PString(text, text + size).c_str());
}

void CommExtEmail::_loadBodies(Part& part, const char* text, const size_t* length, int depth)
{
    // The content ends at its length or at a zero byte, whichever comes first.
    const size_t size = length ? strnlen(text, *length) : strlen(text);
    const Header* typeHeader = findHeader(part, "content-type");
    PString type = typeHeader ? typeHeader->value : PString();
    type.toLower();
    if (!PString::startsWith(type.c_str(), "multipart/", 10)) {
        part.body = PString(text, text + size);
        return;
    }
    const Param* boundary = findParam(*typeHeader, "boundary");
    PASSERT(boundary);
    if (depth >= CommMailSettings::maxMultipartDepth) {
        if (!tolerant)
            throw PInternalError(formatString("CommExtEmail: multipart nesting deeper than %d",
                                              CommMailSettings::maxMultipartDepth)
                                     .c_str());
        error = true;
        return;
    }
    _CommMimeMultipart reader(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + size,
                              boundary->value.c_str());
    try {
        reader.skipFirstBlock();
    } catch (const PError& e) {
        if (!quiet)
            PLog("CommExtEmail::_loadBodies skipFirstBlock error %s, p position = %d", e.message(),
                 static_cast<int>(reader.position()));
        _logSplit(text, size);
        if (!tolerant)
            throw;
        error = true;
        return;
    }
    for (bool closing = false; !closing && !error;) {
        Part& sub = *part.subParts.emplace_back(std::make_unique<Part>());
        _CommMimeUnfolder unfolder;
        PString complete;
        for (;;) {
            PString line;
            try {
                reader.readHeaderLine(line);
            } catch (const PError& e) {
                if (!quiet) {
                    PLog("CommExtEmail::_loadBodies readHeaderLine error %s, p position = %d", e.message(),
                         static_cast<int>(reader.position()));
                    _logSplit(text, size);
                    PLogRaw("line:");
                    PLogRaw(line.c_str());
                }
                if (!tolerant)
                    throw;
                error = true;
                return;
            }
            if (unfolder.take(line, complete))
                _addPartHeaderLine(sub, complete.c_str());
            if (line.isEmpty())
                break;
        }
        PBlock content;
        try {
            closing = reader.readBlock(content);
        } catch (const PError& e) {
            PLog("CommExtEmail::_loadBodies readBlock error %s, p position = %d", e.message(),
                 static_cast<int>(reader.position()));
            PString block;
            block.moveFrom(content);
            if (strcmp(e.message(), _CommMimeMultipart::endOfInputText) == 0) {
                error = true;
                _loadBodies(sub, block.c_str(), nullptr, depth + 1);
                return;
            }
            if (!quiet) {
                _logSplit(text, size);
                PLogRaw("block:");
                PLogRaw(block.c_str());
            }
            if (!tolerant)
                throw;
            error = true;
            return;
        }
        PString block;
        block.moveFrom(content);
        _loadBodies(sub, block.c_str(), nullptr, depth + 1);
    }
}

void CommExtEmail::formatHeaders(PString& out) const
{
    formatPartHeaders(out, top);
}

void CommExtEmail::format(PString& out) const
{
    formatPart(out, top);
}

bool CommExtEmail::findBody(const char* contentType, PString& body, PString& encoding, PString& charset) const
{
    return findPartBody(top, contentType, body, encoding, charset);
}
