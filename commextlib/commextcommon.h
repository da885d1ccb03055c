#ifndef commextlib_commextcommon_h_included
#define commextlib_commextcommon_h_included

#include <cstdint>
#include <cstring>

#include "plib/plog.h"
#include "plib/pstring.h"

// Small pieces that the extension library's object cache, lock manager and extension objects
// share.

// Byte-wise (strcmp) order of zero-terminated texts for maps keyed by PString; also finds entries
// by plain texts, without making a PString for each look-up.
struct CommExtTextLess
{
    using is_transparent = void;
    static const char* text(const PString& s) { return s.c_str(); }
    static const char* text(const char* s) { return s; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return strcmp(text(a), text(b)) < 0;
    }
};

// Diagnostic dumps of the extension library's lists: the entries go ten to a log line, each line
// starting with the heading; a list without entries logs the line given for it instead.
template <class Range, class Append>
void commExtDumpLines(const char* heading, const char* emptyLine, const Range& entries, Append append)
{
    constexpr int entriesPerLine = 10;
    if (entries.empty()) {
        PLog("%s", emptyLine);
        return;
    }
    PString line;
    int onLine = 0;
    for (const auto& entry : entries) {
        if (onLine == 0)
            line.assign(heading);
        append(line, entry);
        if (++onLine == entriesPerLine) {
            PLog("%s", line.c_str());
            onLine = 0;
        }
    }
    if (onLine != 0)
        PLog("%s", line.c_str());
}

// Each id in upper-case hexadecimal without leading zeros, followed by ",".
template <class Range>
void commExtDumpIds(const char* heading, const char* emptyLine, const Range& ids)
{
    commExtDumpLines(heading, emptyLine, ids, [](PString& line, uint32_t id) { line.appendHexInt(id).appendChar(','); });
}

#endif
