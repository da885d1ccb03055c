#ifndef casino_atf_atfblanks_h_included
#define casino_atf_atfblanks_h_included

// White space as the JSON and XML text forms know it: blank, tab, line feed, carriage return.
namespace Atf
{
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first character at or after p, before end, that is not white space (end when none).
inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// The same up to the terminating zero.
inline const char* skipBlanks(const char* p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

// end moved back over the white space that ends [begin, end).
inline const char* trimEnd(const char* begin, const char* end)
{
    while (end > begin && isBlank(end[-1]))
        --end;
    return end;
}
}

#endif
