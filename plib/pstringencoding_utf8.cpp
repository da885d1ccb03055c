#include "plib/pstringencoding.h"
#include "plib/stringroutines.h"

namespace
{
class _Utf8StringParserImpl : public _PStringParserImplT<_Utf8StringParserImpl>
{
public:
    void init(const char* begin, const char* end_) override
    {
        pos = begin ? begin : "";
        end = begin ? end_ : nullptr;
    }

    int nextChar() override { return PUtf8::nextChar(pos, end); }
};
}

std::unique_ptr<PStringEncoding> PStringEncodingUtf8::clone() const
{
    return std::make_unique<PStringEncodingUtf8>(*this);
}

void PStringEncodingUtf8::_createParser(StringParser& holder) const
{
    holder.emplace<_Utf8StringParserImpl>();
}

void PStringEncodingUtf8::append(PString& out, unsigned ch) const
{
    ch &= 0xFFFF;
    if (ch == 0)
        ch = _nullReplacement("PStringEncodingUtf8: unexpected NULL character");
    PUtf8::appendChar(out, ch);
}

int PStringEncodingUtf8::charLength(const char* text) const
{
    return text ? PUtf8::length(text) : 0;
}

void PStringEncodingUtf8::format(PString& out, const char* fmt, int argc, const char* const* argv) const
{
    // Characters go whole: cutting one above U+FFFF to 16 bits would change it.
    _formatChars(out, fmt, argc, argv, PUtf8::appendChar);
}
