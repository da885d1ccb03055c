#include "gui/namecodeindex.h"

namespace
{

std::string asciiLower(const char* text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

void NameCodeIndex::add(const char* text, const char* code)
{
    codes.emplace(asciiLower(text), code);
}

void NameCodeIndex::addRows(std::span<const NameCodeRow> rows)
{
    for (const NameCodeRow& row : rows) {
        add(row.name, row.code);
        add(row.code, row.code);
    }
}

const char* NameCodeIndex::find(const char* text) const
{
    if (!text)
        return "";
    const auto found = codes.find(asciiLower(text));
    return found == codes.end() ? "" : found->second;
}
