#include "plib/pstringencoding.h"

#include "plib/perror.h"
#include "plib/stringroutines.h"

namespace
{
// The format grammar over characters read by next (0 or below ends the format): '%%' is a '%',
// '%d' argument d, '%ld' / '%Ld' argument d lower-cased; any other selector is consumed and
// appends nothing.
template <class Next, class EmitChar, class EmitArg>
void runFormat(Next next, EmitChar emitChar, EmitArg emitArg, int argc)
{
    for (;;) {
        int c = next();
        if (c <= 0)
            return;
        if (c != '%') {
            emitChar(c);
            continue;
        }
        int selector = next();
        if (selector <= 0)
            return;
        if (selector == '%') {
            emitChar('%');
            continue;
        }
        bool lower = selector == 'l' || selector == 'L';
        if (lower && (selector = next()) <= 0)
            return;
        if (selector >= '0' && selector <= '9' && selector - '0' < argc)
            emitArg(selector - '0', lower);
    }
}

uint32_t lowerValue(uint32_t value)
{
    return value > 0xFFFF ? value : PUnicode::toLower(static_cast<uint16_t>(value));
}
}

void PStringEncoding::StringParser::_destroy() noexcept
{
    if (!impl)
        return;
    if (static_cast<void*>(impl) == static_cast<void*>(storage))
        impl->~_StringParserImpl();
    else
        delete impl;
    impl = nullptr;
}

int PStringEncoding::_StringParserImpl::comparePosition(const _StringParserImpl& other) const
{
    return pos < other.pos ? -1 : pos > other.pos ? 1 : 0;
}

int PStringEncoding::compare(const char*, const char*) const
{
    return 0;
}

int PStringEncoding::compareIgnoreCase(const char*, const char*) const
{
    return 0;
}

unsigned PStringEncoding::_nullReplacement(const char* nullMessage) const
{
    if (flags & flagNullError)
        throw PInternalError(nullMessage);
    return (flags & flagNullReplace) ? defaultChar : 0;
}

unsigned PStringEncoding::_unknownReplacement(const char* unknownMessage) const
{
    if (flags & flagUnknownError)
        throw PInternalError(unknownMessage);
    return (flags & flagUnknownReplace) ? defaultChar : 0;
}

void PStringEncoding::_formatBytes(PString& out, const char* fmt, int argc, const char* const* argv)
{
    if (!fmt)
        return;
    runFormat([&fmt]() -> int { return *fmt ? static_cast<unsigned char>(*fmt++) : 0; },
              [&out](int c) { out.appendChar(static_cast<char>(c)); },
              [&out, argv](int i, bool lower) {
                  if (!lower) {
                      out.append(argv[i]);
                      return;
                  }
                  PString arg(argv[i]);
                  arg.toLower();
                  out.append(arg);
              },
              argc);
}

void PStringEncoding::_formatChars(PString& out, const char* fmt, int argc, const char* const* argv,
                                   void (*appendValue)(PString& out, uint32_t value)) const
{
    StringParser fmtParser;
    _createParser(fmtParser);
    fmtParser->init(fmt, nullptr);
    runFormat([&fmtParser]() { return fmtParser->nextChar(); },
              [&out, appendValue](int c) { appendValue(out, static_cast<uint32_t>(c)); },
              [&](int i, bool lower) {
                  StringParser argParser;
                  _createParser(argParser);
                  argParser->init(argv[i], nullptr);
                  for (int c; (c = argParser->nextChar()) > 0;) {
                      uint32_t value = static_cast<uint32_t>(c);
                      appendValue(out, lower ? lowerValue(value) : value);
                  }
              },
              argc);
}
