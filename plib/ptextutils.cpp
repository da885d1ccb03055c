#include "plib/ptextutils.h"

#include <cstring>
#include <utility>

#include "plib/pstring.h"

void stripTags(const char* text, PString& out)
{
    PString stripped;
    const char* p = text ? text : "";
    while (*p) {
        const char* open = strchr(p, '<');
        if (!open) {
            stripped.append(p);
            break;
        }
        stripped.appendN(p, open - p);
        const char* close = strchr(open + 1, '>');
        if (!close)
            break;
        p = close + 1;
    }
    out = std::move(stripped);
}

std::unordered_map<std::string, std::string> parseKeyValueList(std::string_view text)
{
    std::unordered_map<std::string, std::string> entries;
    entries.max_load_factor(1.0f);
    for (size_t start = 0;;) {
        size_t end = text.find(';', start);
        std::string_view segment = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        size_t colon = segment.find(':');
        std::string_view key = segment.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? std::string_view() : segment.substr(colon + 1);
        entries.insert_or_assign(std::string(key), std::string(value));
        if (end == std::string_view::npos)
            return entries;
        start = end + 1;
    }
}
