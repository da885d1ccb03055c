#ifndef plib_punireader_h_included
#define plib_punireader_h_included

#include "plib/pblock.h"

class PUniInputStream;

// One-unit reading with push-back over a character stream (not owned).
class PUniReader
{
public:
    explicit PUniReader(PUniInputStream* stream) : in(stream) {}
    // The next unit (0..65535), the last pushed back first; -1 at the end.
    int getChar();
    // Pushes a unit back; a negative value (the end marker from getChar) is ignored.
    void ungetChar(int unit);

private:
    PUniInputStream* in;
    PBlock pushedBack; // 16-bit units, last pushed at the end
};

#endif
