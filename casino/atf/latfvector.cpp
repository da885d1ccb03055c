#include "casino/atf/latfvector.h"

namespace Atf::detail
{
void throwParseNTooBig(const char* fieldName, uint64_t count, size_t maxSize)
{
    PString text(fieldName);
    text.append(" vector size is too big: parseN sz=").appendUint64(count).append(", maxsize=").appendUint64(maxSize);
    throw PParserError(text.c_str());
}

void throwVectorTooBigIn(const char* fieldName, const char* where, size_t maxSize)
{
    PString text(fieldName);
    text.append(" vector size is too big: ").append(where).append(" maxsize=").appendUint64(maxSize);
    throw PParserError(text.c_str());
}
}
