// The INI readers: PIniFile (includes and definitions), EncIniFile, and PIniFileEx over each stream
// encoding. What was read is written back out, as a file rewritten after a change would be.
#include <cstring>

#include "fuzz/fuzzinput.h"
#include "plib/encinifile.h"
#include "plib/pblock.h"
#include "plib/pinifile.h"
#include "plib/pinifileex.h"
#include "plib/pstream.h"
#include "plib/pstreamencoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string_view text = in.rest();
    fuzzRun([&] {
        PString out;
        switch (mode % 5) {
        case 0: {
            PIniFile ini;
            ini.loadFromBuffer(text.data(), text.size());
            ini.toString(out);
            break;
        }
        case 1: {
            EncIniFile ini;
            ini.loadFromBuffer(text.data(), text.size());
            ini.toString(out);
            break;
        }
        default: {
            PStreamEncodingAscii ascii;
            PStreamEncoding* encodings[] = {&ascii, &PStreamEncodingUtf8::instance(),
                                            &PStreamEncodingWin1252::instance()};
            _PBlock block;
            if (!text.empty())
                memcpy(block._realloc(text.size()), text.data(), text.size());
            PMemInputStream source(block);
            PIniFileEx ini;
            ini.loadFromStream(&source, encodings[mode % 5 - 2]);
            PIniFileEx copy(ini);
            break;
        }
        }
    });
    return 0;
}
