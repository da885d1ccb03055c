#include "rovazuz2a/commhttphead.h"

#include <algorithm>
#include <cstring>

#include "plib/perror.h"

namespace
{
const char* const commHttpBlanks = " \t";

PString trimBlanks(const char* begin, const char* end)
{
    while (begin < end && std::strchr(commHttpBlanks, *begin))
        ++begin;
    while (end > begin && std::strchr(commHttpBlanks, end[-1]))
        --end;
    return PString(begin, end);
}
}

bool CommHttpHeadLines::readLine(PString& line, uint32_t& headSize, uint32_t maxHeadSize, const char* tooLong,
                                 const uint8_t*& p, size_t& n)
{
    while (n > 0) {
        if (headSize >= maxHeadSize)
            throw PInternalError(tooLong);
        size_t take = std::min<size_t>(n, maxHeadSize - headSize);
        const uint8_t* start = p;
        bool complete = CommHttpText::readLineCRLF(line, p, take);
        size_t used = static_cast<size_t>(p - start);
        headSize += static_cast<uint32_t>(used);
        n -= used;
        if (complete)
            return true;
    }
    return false;
}

void CommHttpHeadLines::addHeaderLine(CommHttpHeaderList& headers, const PString& line)
{
    const char* s = line.c_str();
    const char* end = s + line.length();
    if ((*s == ' ' || *s == '\t') && !headers.empty()) {
        headers.back().second.appendChar(' ').append(trimBlanks(s, end));
        return;
    }
    const char* colon = std::strchr(s, ':');
    if (colon)
        headers.emplace_back(PString(s, colon), trimBlanks(colon + 1, end));
}

const char* CommHttpHeadLines::findHeader(const CommHttpHeaderList& headers, const char* name)
{
    for (const auto& [headerName, value] : headers)
        if (PString::compareIgnoreCase(headerName.c_str(), name) == 0)
            return value.c_str();
    return nullptr;
}
