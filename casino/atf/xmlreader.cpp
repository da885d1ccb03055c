#include "casino/atf/xmlreader.h"

#include <algorithm>
#include <cstring>

#include "casino/atf/atfblanks.h"
#include "plib/perror.h"
#include "plib/pfopen.h"

namespace Atf
{
void MsgXmlReader::_consume(size_t n)
{
    line += static_cast<int32_t>(std::count(textStart, textStart + n, '\n'));
    consumed += static_cast<int32_t>(n);
    textStart += n;
}

bool MsgXmlReader::_readMore()
{
    if (!hasMoreInput())
        return false;
    PASSERT(buffer);
    const size_t kept = strlen(textStart);
    PASSERT(kept + 1 < static_cast<size_t>(bufferSize));
    memmove(buffer.get(), textStart, kept);
    textStart = buffer.get();
    readInput(buffer.get() + kept, bufferSize - static_cast<int32_t>(kept) - 1);
    return true;
}

bool MsgXmlReader::_ensure(size_t n)
{
    while (strnlen(textStart, n) < n)
        if (!_readMore())
            return false;
    return true;
}

bool MsgXmlReader::_startsWith(const char* text, size_t n)
{
    return _ensure(n) && strncmp(textStart, text, n) == 0;
}

// Consumes up to and including end (n characters); false, everything consumed, when the input
// ends first.
bool MsgXmlReader::_skipTo(const char* end, size_t n)
{
    for (;;) {
        if (const char* found = strstr(textStart, end)) {
            _consume(static_cast<size_t>(found - textStart) + n);
            return true;
        }
        // The last characters could begin the end mark: they stay for the next read.
        const size_t left = strlen(textStart);
        _consume(left - std::min(left, n - 1));
        if (!_readMore()) {
            _consume(strlen(textStart));
            return false;
        }
    }
}

bool MsgXmlReader::_skipComment()
{
    _consume(4);
    return _skipTo("-->", 3);
}

// Copies the rest of a start tag, comments left out, up to its '>', which is consumed but not
// copied. False when the input ends first.
bool MsgXmlReader::_copyTagRest(PString& text)
{
    for (;;) {
        if (!_ensure(1))
            return false;
        const char c = *textStart;
        if (c == '<' && _startsWith("<!--", 4)) {
            _skipComment();
            continue;
        }
        _consume(1);
        if (c == '>')
            return true;
        text.appendChar(c);
    }
}

bool MsgXmlReader::_collect(const PString& name, PString& text)
{
    const size_t n = name.length();
    PString endTag("</");
    endTag.append(name).appendChar('>');
    text.assign("<");
    text.append(name);
    _consume(1 + n);
    if (!_copyTagRest(text))
        return false;
    if (text.length() > 1 + n && text.c_str()[text.length() - 1] == '/') {
        text.p[--text.sz - 1] = 0;
        text.appendChar('>').append(endTag);
        return true;
    }
    text.appendChar('>');
    for (int depth = 1;;) {
        const char* lt = strchr(textStart, '<');
        if (!lt) {
            text.append(textStart);
            _consume(strlen(textStart));
            if (!_readMore())
                return false;
            continue;
        }
        text.appendN(textStart, lt - textStart);
        _consume(static_cast<size_t>(lt - textStart));
        if (_startsWith("<!--", 4)) {
            _skipComment();
        } else if (_startsWith(endTag.c_str(), n + 3)) {
            text.append(endTag);
            _consume(n + 3);
            if (--depth == 0)
                return true;
        } else if (_ensure(n + 2) && strncmp(textStart + 1, name.c_str(), n) == 0 &&
                   (isBlank(textStart[n + 1]) || textStart[n + 1] == '>' || textStart[n + 1] == '/')) {
            // Another element of the same name: counted unless its tag closes itself.
            const size_t before = text.length();
            text.appendChar('<').append(name);
            _consume(1 + n);
            if (!_copyTagRest(text))
                return false;
            if (text.length() == before + 1 + n || text.c_str()[text.length() - 1] != '/')
                ++depth;
            text.appendChar('>');
        } else {
            text.appendChar('<');
            _consume(1);
        }
    }
}

const char* MsgXmlReader::nextElement(PString& name, PString& text)
{
    name.assign("");
    text.assign("");
    for (;;) {
        const char* lt = strchr(textStart, '<');
        if (!lt) {
            _consume(strlen(textStart));
            if (!_readMore())
                return nullptr;
            continue;
        }
        _consume(static_cast<size_t>(lt - textStart));
        if (_startsWith("<!--", 4)) {
            if (!_skipComment())
                return nullptr;
            continue;
        }
        size_t end = 1;
        for (; _ensure(end + 1); ++end) {
            const char c = textStart[end];
            if (isBlank(c) || c == '>' || c == '/')
                break;
            if (c == '<' && _ensure(end + 4) && strncmp(textStart + end, "<!--", 4) == 0)
                break;
        }
        name.assignN(textStart + 1, static_cast<ptrdiff_t>(end - 1));
        if (!_collect(name, text)) {
            text.assign("");
            return nullptr;
        }
        return text.c_str();
    }
}

const char* MsgXmlReader::readMessageElement(PString& text)
{
    PString name;
    while (nextElement(name, text))
        if (name == "message")
            return text.c_str();
    return nullptr;
}

void MsgXmlReader::skipXmlDeclaration()
{
    for (;;) {
        while (isBlank(*textStart))
            _consume(1);
        if (*textStart || !_readMore())
            break;
    }
    if (_startsWith("<?xml", 5))
        PASSERT(_skipTo("?>", 2));
}

MsgStringXmlReader::MsgStringXmlReader(const char* text)
{
    textStart = text ? text : "";
}

MsgStringXmlReader::MsgStringXmlReader(const char* bytes, size_t length)
{
    PASSERT(length <= 2147483646u);
    bufferSize = static_cast<int32_t>(std::max<size_t>(length + 1, 256));
    buffer = std::make_unique<char[]>(static_cast<size_t>(bufferSize));
    memcpy(buffer.get(), bytes, length);
    textStart = buffer.get();
}

MsgStringXmlReader::MsgStringXmlReader(const PString& text) : MsgStringXmlReader(text.c_str(), text.length())
{
}

MsgFileXmlReader::MsgFileXmlReader(const char* path)
{
    bufferSize = storageSize;
    buffer = std::make_unique<char[]>(storageSize);
    textStart = buffer.get();
    file = plib_fopen(path, "rb");
    if (!file)
        printf("cannot open input msg file : %s\n", path);
}

MsgFileXmlReader::~MsgFileXmlReader()
{
    if (file)
        fclose(file);
}

bool MsgFileXmlReader::hasMoreInput()
{
    return file && !feof(file) && !ferror(file);
}

int MsgFileXmlReader::readInput(char* dest, int maxCount)
{
    size_t n = 0;
    if (hasMoreInput() && maxCount > 0)
        n = fread(dest, 1, static_cast<size_t>(maxCount), file);
    dest[n] = 0;
    return static_cast<int>(n);
}
}
