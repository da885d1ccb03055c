#include <cstring>

#include "plib/pstringencoding.h"
#include "plib/pstringx.h"
#include "plib/stringroutines.h"

namespace
{
// Reads UTF-8 after a leading marker, Windows-1252 otherwise.
class _PStringXStringParserImpl : public _PStringParserImplT<_PStringXStringParserImpl>
{
public:
    void init(const char* begin, const char* end_) override
    {
        pos = begin ? begin : "";
        end = end_ && begin ? end_ : pos + strlen(pos);
        utf8 = pos < end && PStringX::isUtf8Form(pos);
        if (utf8)
            ++pos;
    }

    int nextChar() override
    {
        if (utf8)
            return PUtf8::nextChar(pos, end);
        if (pos >= end)
            return 0;
        uint16_t unit;
        uint16_t* out = &unit;
        return PStringEncodingCodePage::decodeChars(out, out + 1, pos, end) ? unit : -2;
    }

private:
    bool utf8 = false;
};

bool anyUtf8Form(const PString& out, const char* fmt, int argc, const char* const* argv)
{
    if (PStringX::isUtf8Form(out.c_str()) || PStringX::isUtf8Form(fmt))
        return true;
    for (int i = 0; i < argc; ++i)
        if (PStringX::isUtf8Form(argv[i]))
            return true;
    return false;
}
}

std::unique_ptr<PStringEncoding> PStringEncodingPStringX::clone() const
{
    return std::make_unique<PStringEncodingPStringX>(*this);
}

void PStringEncodingPStringX::_createParser(StringParser& holder) const
{
    holder.emplace<_PStringXStringParserImpl>();
}

void PStringEncodingPStringX::append(PString& out, unsigned ch) const
{
    ch &= 0xFFFF;
    if (ch == 0)
        ch = _nullReplacement("PStringEncodingPStringX: unexpected NULL character");
    PStringX::appendChar(out, static_cast<uint16_t>(ch));
}

int PStringEncodingPStringX::charLength(const char* text) const
{
    if (!text)
        return 0;
    return PStringX::isUtf8Form(text) ? PUtf8::length(text + 1) : static_cast<int>(strlen(text));
}

void PStringEncodingPStringX::format(PString& out, const char* fmt, int argc, const char* const* argv) const
{
    if (anyUtf8Form(out, fmt, argc, argv))
        _formatChars(out, fmt, argc, argv, PStringX::appendValue);
    else
        _formatBytes(out, fmt, argc, argv);
}
