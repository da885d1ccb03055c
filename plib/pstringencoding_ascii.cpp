#include <cstring>

#include "plib/perror.h"
#include "plib/pstringencoding.h"

namespace
{
class _AsciiStringParserImpl : public _PStringParserImplT<_AsciiStringParserImpl>
{
public:
    void init(const char* begin, const char* end_) override
    {
        pos = begin ? begin : "";
        end = begin ? end_ : nullptr;
    }

    // The byte as a signed 8-bit value: bytes of 0x80 and above come back negative, an error to
    // every caller.
    int nextChar() override
    {
        if ((end && pos >= end) || *pos == 0)
            return 0;
        return static_cast<signed char>(*pos++);
    }
};
}

std::unique_ptr<PStringEncoding> PStringEncodingAscii::clone() const
{
    return std::make_unique<PStringEncodingAscii>(*this);
}

void PStringEncodingAscii::_createParser(StringParser& holder) const
{
    holder.emplace<_AsciiStringParserImpl>();
}

void PStringEncodingAscii::append(PString& out, unsigned ch) const
{
    ch &= 0xFFFF;
    if (ch == 0)
        ch = _nullReplacement("PStringEncodingAscii: unexpected NULL character");
    else if ((ch < 0x20 || ch > 0x7F) && !(flags & flagPassThrough))
        ch = _unknownReplacement("PStringEncodingAscii: unknown character");
    out.appendChar(static_cast<char>(ch & 0xFF));
}

int PStringEncodingAscii::charLength(const char* text) const
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

void PStringEncodingAscii::format(PString&, const char*, int, const char* const*) const
{
    PASSERT(false);
}
