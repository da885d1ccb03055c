#include "gui/i18n/i18n_textforms.h"

#include <vector>

#include "gui/i18n/i18n_chars.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_textout.h"
#include "gui/i18n/uriescape.h"
#include "gui/i18n/ustring.h"
#include "plib/plog.h"
#include "plib/pstringx.h"

namespace
{
constexpr uint32_t breakCharacter = 0x200B;

bool isWordSeparator(int c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == static_cast<int>(breakCharacter);
}

const char* xmlEntity(int c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
    }
}

void addChar(PString& out, int c)
{
    PStringX::appendValue(out, static_cast<uint32_t>(c));
}
}

bool i18nCut(PString& text, int32_t maxBytes, bool log)
{
    const int64_t length = static_cast<int64_t>(text.length());
    if (length == 0 || maxBytes >= length)
        return false;
    const int32_t originalLength = static_cast<int32_t>(length);
    if (!PStringX::isUtf8Form(text.c_str())) {
        if (log)
            PLog("i18nCut %d->%d: orig(1252)='%s'", originalLength, maxBytes, text.c_str());
        if (maxBytes >= 0)
            text = PString(text.c_str(), text.c_str() + maxBytes);
        return true;
    }
    // The probe takes each character first: the kept text only gets it while the probe fits.
    PString kept;
    PString probe;
    bool full = false;
    const bool whole = i18nForEachChar(i18nUtf8Encoding, text.c_str() + 1, text.c_str() + length, I18nBadChar::stop,
                                       [&](int c) {
                                           addChar(probe, c);
                                           if (static_cast<int64_t>(probe.length()) > maxBytes) {
                                               full = true;
                                               return false;
                                           }
                                           addChar(kept, c);
                                           return true;
                                       });
    const int32_t keptLength = static_cast<int32_t>(kept.length());
    if (!whole && !full)
        PLog("i18nCut invalid utf8 orig.len=%d, cut.len=%d", originalLength, keptLength);
    if (log)
        PLog("i18nCut %d->%d: orig(utf8)='%s'", originalLength, keptLength, text.c_str());
    text = std::move(kept);
    return true;
}

const char* i18nStripTags(PString& out, const char* text, bool html)
{
    PString tag; // what followed the last "<"
    bool inTag = false;
    const auto lineBreak = [&out, html] { i18nAppendAscii(out, html ? "<br>" : " "); };
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::stop, [&](int c) {
        switch (c) {
        case '\t': i18nAppendAscii(out, " "); break;
        case '\n': lineBreak(); break;
        case '\r': break;
        case '<':
            inTag = true;
            tag.clear();
            break;
        case '>':
            inTag = false;
            if (PString::compareIgnoreCase(tag.c_str(), "br") == 0)
                lineBreak();
            break;
        default: addChar(inTag ? tag : out, c);
        }
    });
    return out.c_str();
}

void i18nXmlEscape(PString& out, const char* text)
{
    I18nUtf8Out utf8(out);
    i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::skip, [&utf8](int c) {
        if (const char* entity = xmlEntity(c))
            for (const char* p = entity; *p; ++p)
                utf8.putByte(*p);
        else
            utf8.put(static_cast<uint32_t>(c));
    });
    utf8.finish();
}

const char* i18nBreakLongWords(PString& text, uint64_t maxUnits)
{
    PString result;
    std::vector<int> word;
    uint64_t units = 0;
    const auto endWord = [&] {
        const bool breakIt = units > maxUnits;
        for (size_t i = 0; i < word.size(); ++i) {
            if (breakIt && i > 0)
                addChar(result, breakCharacter);
            addChar(result, word[i]);
        }
        word.clear();
        units = 0;
    };
    i18nForEachChar(i18nClientEncoding, text.c_str(), nullptr, I18nBadChar::skip, [&](int c) {
        if (!isWordSeparator(c)) {
            word.push_back(c);
            units += c > 0xFFFF ? 2 : 1;
            return;
        }
        endWord();
        addChar(result, c);
    });
    endWord();
    text = std::move(result);
    return text.c_str();
}

void i18nFileUrl(const PString& path, PString& out)
{
    out.append("file:///");
    i18nForEachChar(i18nClientEncoding, path.c_str(), nullptr, I18nBadChar::skip, [&out](int c) {
        if (c == '/' || c == '\\')
            out.appendChar('/');
        else if (c == ':')
            out.appendChar(':');
        else
            uriEscapeOne(out, static_cast<uint32_t>(c));
    });
}

PString urlEncode(const char* begin, const char* end)
{
    PString out;
    uriEscape(out, begin, end);
    return out;
}

PString urlEncodeString(const PString& text)
{
    return urlEncode(text.c_str());
}

PString urlEncodeUnits(const uint16_t* begin, const uint16_t* end)
{
    PString out;
    uriEscapeWide(out, begin, end);
    return out;
}

PString urlEncodeUstring(const ustring& text)
{
    return urlEncodeUnits(text.c_str());
}

PString urlDecode(const char* begin, const char* end)
{
    PString out;
    uriUnescape(out, begin, end);
    return out;
}

PString urlDecodeString(const PString& text)
{
    return urlDecode(text.c_str());
}
