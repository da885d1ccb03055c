#include "gui/i18n/i18n_markup.h"

#include <cstring>
#include <utility>
#include <vector>

#include "gui/i18n/i18n_chars.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/i18n_textforms.h"
#include "gui/i18n/ustring.h"
#include "plib/plog.h"
#include "plib/pstringx.h"

namespace
{
constexpr uint32_t rupeeSign = 0x20B9;
constexpr const char* rupeeSignUtf8 = "\xE2\x82\xB9";

LazyCliMsgId rupeeText{"TXTCLI_CurrSign_INR", {}};

bool isPrintableAscii(uint32_t c)
{
    return c >= 32 && c <= 127;
}

bool needsScan(const char* text)
{
    return text && (strstr(text, "[#") || strstr(text, rupeeSignUtf8));
}

void noteNoResolver()
{
    static bool noted = false;
    if (!std::exchange(noted, true))
        PLog("%s not available", "the link resolver");
}

// Appends to a 16-bit string: units gathered, added at once.
class UnitSink
{
public:
    void put(uint32_t c)
    {
        if (c > 0xFFFF) { // a surrogate pair keeps the character whole
            c -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
        } else
            units.push_back(static_cast<uint16_t>(c));
    }
    void text(const char* clientText)
    {
        i18nForEachChar(i18nClientEncoding, clientText, nullptr, I18nBadChar::skip,
                        [this](int c) { put(static_cast<uint32_t>(c)); });
    }
    void finish(ustring& out) const
    {
        if (!units.empty())
            out.append(units.data(), units.size());
    }

private:
    std::vector<uint16_t> units;
};

// Appends to a client text.
class ClientTextSink
{
public:
    explicit ClientTextSink(PString& out_) : out(out_) {}
    void put(uint32_t c) { PStringX::appendValue(out, c); }
    void text(const char* clientText) { i18nAppendString(out, clientText); }

private:
    PString& out;
};

// The expansion as a walk over the characters: the state says what the previous character left
// open ("[" outside mark-up, "#" inside it).
template <class Sink>
class MarkupExpander
{
public:
    MarkupExpander(Sink& sink_, uint32_t locale_) : sink(sink_), locale(locale_) {}

    void run(const char* text)
    {
        i18nForEachChar(i18nClientEncoding, text, nullptr, I18nBadChar::skip,
                        [this](int c) { take(static_cast<uint32_t>(c)); });
        // A "[" at the very end stays; unterminated mark-up is dropped with its content.
        if (state == State::afterBracket)
            sink.put('[');
    }

private:
    enum class State
    {
        outside,
        afterBracket,
        inside,
        afterHash,
    };

    void take(uint32_t c)
    {
        switch (state) {
        case State::outside:
            if (c == rupeeSign)
                sink.text(rupee());
            else if (c == '[')
                state = State::afterBracket;
            else
                sink.put(c);
            break;
        case State::afterBracket:
            if (c == '#') {
                content.clear();
                state = State::inside;
            } else {
                sink.put('[');
                sink.put(c);
                state = State::outside;
            }
            break;
        case State::inside:
            if (c == rupeeSign)
                i18nAppendString(content, rupee());
            else if (c == '#')
                state = State::afterHash;
            else if (isPrintableAscii(c))
                content.appendChar(static_cast<char>(c));
            break;
        case State::afterHash:
            if (c == ']') {
                resolve();
                state = State::outside;
                break;
            }
            // The pair "#" d does not close: "#" is content, and d too when it is printable.
            content.appendChar('#');
            if (isPrintableAscii(c))
                content.appendChar(static_cast<char>(c));
            state = State::inside;
            break;
        }
    }

    const char* rupee()
    {
        if (!rupeeLoaded) {
            i18nFormat(rupeeTextOfLocale, i18nCurrentLocale, rupeeText.get());
            rupeeLoaded = true;
        }
        return rupeeTextOfLocale.c_str();
    }

    void resolve()
    {
        const I18nHooks* hooks = i18nHooks();
        if (!hooks || !hooks->resolveLinkText) {
            noteNoResolver();
            return;
        }
        // The resolver's result may be in either client form: added as characters.
        PString resolved;
        hooks->resolveLinkText(resolved, content.c_str(), locale);
        sink.text(resolved.c_str());
    }

    Sink& sink;
    const uint32_t locale;
    State state = State::outside;
    PString content;
    PString rupeeTextOfLocale;
    bool rupeeLoaded = false;
};

template <class Sink>
void expand(Sink& sink, const char* text, uint32_t locale)
{
    if (!text || !*text)
        return;
    MarkupExpander<Sink>(sink, locale).run(text);
}
} // namespace

void expandCurrencySigns(ustring& out, const char* text, uint32_t locale)
{
    UnitSink sink;
    expand(sink, text, locale);
    sink.finish(out);
}

void appendWithCurrencyMarkup(PString& out, const char* text, uint32_t locale)
{
    ClientTextSink sink(out);
    expand(sink, text, locale);
}

void assignWithCurrencyMarkup(PString& out, const char* text, uint32_t locale)
{
    if (needsScan(text))
        appendWithCurrencyMarkup(out, text, locale);
    else
        out.assign(text);
}

void applyCurrencyMarkup(PString& text, uint32_t locale)
{
    if (!needsScan(text.c_str()))
        return;
    PString expanded;
    appendWithCurrencyMarkup(expanded, text.c_str(), locale);
    text = std::move(expanded);
}

PString localizedCurrencyText(const char* text)
{
    PString out;
    i18nStripTags(out, text, false);
    applyCurrencyMarkup(out, i18nCurrentLocale);
    return out;
}
