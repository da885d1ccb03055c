#ifndef plib_pstreamencoding_h_included
#define plib_pstreamencoding_h_included

#include <cstddef>
#include <cstdint>

// Decoder of a run of encoded bytes into 16-bit Unicode units. Keeps no state between calls, so
// one object serves any number of streams and threads.
class PStreamEncoding
{
public:
    // Decodes from the bytes [in, inEnd) into the units [out, outEnd), advancing both cursors;
    // returns the number of units written. A sequence cut off by inEnd is left unconsumed for the
    // next call, with the bytes that complete it placed after it.
    virtual size_t decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const = 0;
    virtual ~PStreamEncoding() = default;
};

// Printable ASCII (0x20..0x7F); any other byte raises PInternalError unless passThrough, which
// hands every byte on as its own unit.
class PStreamEncodingAscii : public PStreamEncoding
{
public:
    explicit PStreamEncodingAscii(bool passThrough_ = false) : passThrough(passThrough_) {}
    size_t decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const override;

    bool passThrough;
};

// Single-byte code pages: one byte gives at most one unit.
class PStreamEncodingCodePage : public PStreamEncoding
{
};

// Windows-1252; the five undefined bytes are consumed and give no unit.
class PStreamEncodingWin1252 : public PStreamEncodingCodePage
{
public:
    size_t decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const override;
    // The process-wide instance.
    static PStreamEncodingWin1252& instance();
};

// UTF-8; each character gives one unit (its low 16 bits). A zero byte gives the unit 0; a bad
// sequence raises PI18NError "UTF-8 format error".
class PStreamEncodingUtf8 : public PStreamEncoding
{
public:
    size_t decode(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd) const override;
    // The process-wide instance.
    static PStreamEncodingUtf8& instance();
};

#endif
