#ifndef rovazuz2a_commhttphead_h_included
#define rovazuz2a_commhttphead_h_included

#include <cstddef>
#include <cstdint>

#include "rovazuz2a/commhttptext.h"
#include "plib/pstring.h"

// What the readers of a response head and of a request head share: lines gathered under a cap on
// the size of the whole head, and the header lines.
class CommHttpHeadLines
{
public:
    // Gathers bytes from p into line (advancing p, lowering n): true when a whole line is there.
    // headSize counts the head's bytes so far; passing maxHeadSize raises PInternalError(tooLong).
    static bool readLine(PString& line, uint32_t& headSize, uint32_t maxHeadSize, const char* tooLong,
                         const uint8_t*& p, size_t& n);
    // A line beginning with a blank continues the last header (when there is one); else the line
    // is split at its first ":" into a name as received and a trimmed value; a line without ":"
    // is skipped.
    static void addHeaderLine(CommHttpHeaderList& headers, const PString& line);
    // The value of the first header named name ignoring ASCII case, or null.
    static const char* findHeader(const CommHttpHeaderList& headers, const char* name);
};

#endif
