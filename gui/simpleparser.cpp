#include "gui/simpleparser.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gui/i18n/i18n_enc.h"
#include "html/cssscanner.h"
#include "html/shortdecimal.h"
#include "plib/perror.h"
#include "plib/punistring.h"

namespace {

int8_t foldedByte(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + ('a' - 'A'));
    return static_cast<int8_t>(c);
}

// A declaration's end: ";", the end of the text, or a syntax error.
constexpr int endError = -2;

template <class Int>
Int toInteger(const ShortDecimal& value)
{
    if constexpr (sizeof(Int) == 8)
        return value.toInt64();
    else
        return value.toInt32();
}

// Two intervals neither overlap nor touch (the first ends more than one below the second's start).
template <class Int>
bool separate(Int firstHigh, Int secondLow)
{
    using Unsigned = std::make_unsigned_t<Int>;
    return firstHigh < secondLow && static_cast<Unsigned>(secondLow) - static_cast<Unsigned>(firstHigh) > 1;
}

template <class Int>
void addInterval(std::vector<std::pair<Int, Int>>& set, Int low, Int high)
{
    if (low > high)
        std::swap(low, high);
    auto first = set.begin();
    while (first != set.end() && separate(first->second, low))
        ++first;
    auto last = first;
    for (; last != set.end() && !separate(high, last->first); ++last) {
        low = std::min(low, last->first);
        high = std::max(high, last->second);
    }
    first = set.erase(first, last);
    set.insert(first, {low, high});
}

class DeclarationReader
{
public:
    DeclarationReader(PUniReader& reader_, void* target_) : reader(reader_), target(target_) {}

    int parse(std::span<const SimpleParser::Property> table)
    {
        for (;;) {
            int token = nextSignificant();
            if (token == ';')
                continue;
            if (token == cssTokenEnd)
                return status;
            if (token == '*') {
                token = nextSignificant();
                if (token == ';')
                    continue;
                return token == cssTokenEnd ? status : SimpleParser::resultSyntaxError;
            }
            if (token != cssTokenIdent)
                return SimpleParser::resultSyntaxError;
            const SimpleParser::Property* property = find(table);
            if (!property) {
                status = std::max<int>(status, SimpleParser::resultUnknownName);
                if (!skipDeclaration())
                    return status;
                continue;
            }
            const int end = readDeclaration(*property);
            if (end == endError)
                return SimpleParser::resultSyntaxError;
            if (end == cssTokenEnd)
                return status;
        }
    }

private:
    // The next token but comments.
    int next()
    {
        int token;
        while ((token = cssScanToken(reader, text, &number)) == cssTokenComment) {
        }
        return token;
    }
    int nextSignificant()
    {
        int token;
        while ((token = next()) == cssTokenWhitespace) {
        }
        return token;
    }
    static bool endsDeclaration(int token) { return token == ';' || token == cssTokenEnd; }
    int expectEnd()
    {
        const int token = nextSignificant();
        return endsDeclaration(token) ? token : endError;
    }

    const SimpleParser::Property* find(std::span<const SimpleParser::Property> table) const
    {
        auto found = std::lower_bound(table.begin(), table.end(), text.c_str(),
                                      [](const SimpleParser::Property& row, const uint16_t* name) {
                                          return cssCompareIdent(name, row.name) > 0;
                                      });
        return found != table.end() && cssCompareIdent(text.c_str(), found->name) == 0 ? &*found : nullptr;
    }

    // Skips to the declaration's ";"; false at the end of the text.
    bool skipDeclaration()
    {
        for (int token = next();; token = next()) {
            if (token == ';')
                return true;
            if (token == cssTokenEnd)
                return false;
        }
    }

    // ";", the end, or endError.
    int readDeclaration(const SimpleParser::Property& property)
    {
        void* field = property.field(target);
        const int token = nextSignificant();
        if (property.kind == SimpleParser::kindTrue || property.kind == SimpleParser::kindFalse) {
            if (!endsDeclaration(token))
                return endError;
            *static_cast<bool*>(field) = property.kind == SimpleParser::kindTrue;
            return token;
        }
        if (endsDeclaration(token))
            return token;
        if (token != ':')
            return endError;
        switch (property.kind) {
        case SimpleParser::kindInt32:
            return readInteger(*static_cast<int32_t*>(field)) ? expectEnd() : endError;
        case SimpleParser::kindInt64:
            return readInteger(*static_cast<int64_t*>(field)) ? expectEnd() : endError;
        case SimpleParser::kindText:
        case SimpleParser::kindUpperText: {
            PString& out = *static_cast<PString*>(field);
            out.clear();
            return readText(out, property.kind == SimpleParser::kindUpperText) ? expectEnd() : endError;
        }
        case SimpleParser::kindTextSet:
            return readTexts(*static_cast<SimpleParser::TextSet*>(field));
        case SimpleParser::kindSuffixSet:
            return readTexts(*static_cast<SimpleParser::SuffixSet*>(field));
        case SimpleParser::kindVector32:
            return readVector(*static_cast<std::vector<int32_t>*>(field));
        case SimpleParser::kindVector64:
            return readVector(*static_cast<std::vector<int64_t>*>(field));
        case SimpleParser::kindIntervals32:
            return readIntervals(*static_cast<SimpleParser::Intervals32*>(field));
        case SimpleParser::kindIntervals64:
            return readIntervals(*static_cast<SimpleParser::Intervals64*>(field));
        default:
            throw PAssert("", __FILE__, __LINE__);
        }
    }

    // An optional "+" or "-" token, then a number.
    template <class Int>
    bool readInteger(Int& out)
    {
        int token = nextSignificant();
        const bool negative = token == '-';
        if (token == '-' || token == '+')
            token = next();
        if (token != cssTokenNumber)
            return false;
        if (negative)
            number.negate();
        out = toInteger<Int>(number);
        return true;
    }

    bool readText(PString& out, bool upper)
    {
        int kind;
        while ((kind = cssReadValue(reader, text)) == cssTokenWhitespace) {
        }
        if (kind != cssTokenString)
            return false;
        if (upper)
            i18nAppendUnitsUpperVia(i18nClientEncoding, out, text.c_str(), nullptr, true);
        else
            i18nAppendUnitsVia(i18nClientEncoding, out, text.c_str());
        return true;
    }

    template <class Set>
    int readTexts(Set& set)
    {
        for (;;) {
            PString value;
            if (!readText(value, false))
                return endError;
            if (set.find(value) == set.end())
                set.insert(std::move(value));
            const int token = nextSignificant();
            if (token != ',')
                return endsDeclaration(token) ? token : endError;
        }
    }

    // A number or a range "a-b"; the token after it, or endError.
    template <class Int>
    int readRange(Int& low, Int& high)
    {
        if (nextSignificant() != cssTokenNumber)
            return endError;
        low = high = toInteger<Int>(number);
        int token = nextSignificant();
        if (token != '-')
            return token;
        if (nextSignificant() != cssTokenNumber)
            return endError;
        high = toInteger<Int>(number);
        return nextSignificant();
    }

    template <class Int>
    int readVector(std::vector<Int>& out)
    {
        for (;;) {
            Int low, high;
            const int token = readRange(low, high);
            if (token == endError)
                return endError;
            if (low <= high) {
                if (static_cast<int64_t>(high) - static_cast<int64_t>(low) >= SimpleParser::maxVectorRange)
                    return endError;
                for (Int value = low;; ++value) {
                    out.push_back(value);
                    if (value == high)
                        break;
                }
            }
            if (token != ',')
                return endsDeclaration(token) ? token : endError;
        }
    }

    template <class Int>
    int readIntervals(std::vector<std::pair<Int, Int>>& out)
    {
        for (;;) {
            Int low, high;
            const int token = readRange(low, high);
            if (token == endError)
                return endError;
            addInterval(out, low, high);
            if (token != ',')
                return endsDeclaration(token) ? token : endError;
        }
    }

    PUniReader& reader;
    void* target;
    PUniString text;
    ShortDecimal number;
    int status = SimpleParser::resultOk;
};

void* wholeRecord(void* record) { return record; }

} // namespace

bool PStringSuffixIgnoreCaseLess::operator()(const PString& a, const PString& b) const
{
    const char* pa = a.c_str() + a.length();
    const char* pb = b.c_str() + b.length();
    while (pa > a.c_str() && pb > b.c_str()) {
        const int8_t ca = foldedByte(*--pa);
        const int8_t cb = foldedByte(*--pb);
        if (ca != cb)
            return ca < cb;
    }
    return a.length() < b.length();
}

int SimpleParser::parseStyleDeclarations(PUniReader& reader, void* target, std::span<const Property> table)
{
    PASSERT(target && !table.empty());
    return DeclarationReader(reader, target).parse(table);
}

int SimpleParser::parseOne(PUniReader& reader, void* field, const char* name, int kind)
{
    const Property row[1] = {{name, kind, &wholeRecord}};
    return parseStyleDeclarations(reader, field, row);
}
