#ifndef plib_pstringencoding_h_included
#define plib_pstringencoding_h_included

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "plib/pstring.h"

// What the bytes of an 8-bit text mean: turns one Unicode unit at a time into bytes appended to a
// PString, and hands out parsers that read the characters of a text back one by one.
// Immutable after construction: one instance serves any number of texts and threads.
class PStringEncoding
{
public:
    // traits
    enum : uint8_t
    {
        traitsStrcmp = 0x01,          // texts compare byte by byte with strcmp
        traitsAsciiIgnoreCase = 0x02, // texts compare ignoring case with PString::compareIgnoreCase
        traitsAll = 0x0F,             // what every encoding of the base library sets
    };
    // flags, tested by append
    enum : uint8_t
    {
        flagNullError = 0x01,      // appending character 0 raises PInternalError
        flagNullReplace = 0x02,    // character 0 becomes defaultChar
        flagUnknownError = 0x04,   // a character the encoding cannot hold raises PInternalError
        flagUnknownReplace = 0x08, // such a character becomes defaultChar
        flagPassThrough = 0x80,    // PStringEncodingAscii: a character outside 0x20..0x7F goes as its low byte
    };

    class _StringParserImpl;

    // Holder through which a text is read. The parsers of the base library live in its inline
    // storage, so reading a text allocates nothing; a larger parser goes to the heap.
    class StringParser
    {
    public:
        StringParser() = default;
        StringParser(const StringParser&) = delete;
        StringParser& operator=(const StringParser&) = delete;
        ~StringParser() { _destroy(); }

        _StringParserImpl* operator->() const { return impl; }
        _StringParserImpl* get() const { return impl; }

        // Replaces the held parser by a new T.
        template <class T, class... Args>
        T* emplace(Args&&... args)
        {
            _destroy();
            T* parser;
            if constexpr (sizeof(T) <= sizeof(storage) && alignof(T) <= alignof(void*))
                parser = new (storage) T(std::forward<Args>(args)...);
            else
                parser = new T(std::forward<Args>(args)...);
            impl = parser;
            return parser;
        }

    private:
        void _destroy() noexcept;

        _StringParserImpl* impl = nullptr;
        alignas(void*) unsigned char storage[4 * sizeof(void*)];
    };

    // Reads one text: init once, then nextChar until it returns 0 (end) or a negative value
    // (-1 cut-off sequence, -2 bad sequence or only undefined bytes left). Never raises.
    class _StringParserImpl
    {
    public:
        virtual ~_StringParserImpl() = default;
        // A null end reads up to the terminating zero; a null begin reads an empty text.
        virtual void init(const char* begin, const char* end) = 0;
        virtual int nextChar() = 0;
        // -1, 0, 1 by comparing the two read positions as addresses.
        virtual int comparePosition(const _StringParserImpl& other) const;
        // Copies this parser, with its position, into another holder.
        virtual void cloneInto(StringParser& holder) const = 0;

    protected:
        const char* pos = nullptr;
        const char* end = nullptr;
    };

    PStringEncoding& operator=(const PStringEncoding&) = delete;
    virtual ~PStringEncoding() = default;

    virtual std::unique_ptr<PStringEncoding> clone() const = 0;
    // Builds this encoding's parser in the holder.
    virtual void _createParser(StringParser& holder) const = 0;
    // Appends the bytes of one character; only the low 16 bits of ch are used.
    virtual void append(PString& out, unsigned ch) const = 0;
    // Reached only for encodings without traitsStrcmp / traitsAsciiIgnoreCase; 0 here.
    virtual int compare(const char* a, const char* b) const;
    virtual int compareIgnoreCase(const char* a, const char* b) const;
    // Characters of a zero-terminated text.
    virtual int charLength(const char* text) const = 0;
    // Appends fmt with '%0'..'%9' replaced by argv[0..9] ('%l0'..'%l9' lower-cased, '%%' a '%');
    // a selector without an argument appends nothing.
    virtual void format(PString& out, const char* fmt, int argc, const char* const* argv) const = 0;

    const uint8_t traits;
    const uint8_t flags;
    const uint16_t defaultChar;

protected:
    PStringEncoding(const PStringEncoding&) = default;
    PStringEncoding(uint8_t traits_, uint8_t flags_, uint16_t defaultChar_)
        : traits(traits_), flags(flags_), defaultChar(defaultChar_)
    {
    }

    // What character 0 becomes: raises PInternalError(nullMessage) under flagNullError, defaultChar
    // under flagNullReplace, else 0 (dropped).
    unsigned _nullReplacement(const char* nullMessage) const;
    // The same for a character the encoding cannot hold, under the flagUnknown bits.
    unsigned _unknownReplacement(const char* unknownMessage) const;

    // The format over bytes: arguments lower-cased in ASCII.
    static void _formatBytes(PString& out, const char* fmt, int argc, const char* const* argv);
    // The format over the characters this encoding's parser reads from fmt and every argument,
    // each appended whole through appendValue; arguments lower-cased with PUnicode::toLower.
    void _formatChars(PString& out, const char* fmt, int argc, const char* const* argv,
                      void (*appendValue)(PString& out, uint32_t value)) const;
};

// Parser base that copies itself into another holder.
template <class Derived>
class _PStringParserImplT : public PStringEncoding::_StringParserImpl
{
public:
    void cloneInto(PStringEncoding::StringParser& holder) const override;
};

// Printable ASCII 0x20..0x7F as one byte each; control characters (tab and line feed included)
// count as unknown. Its parser reports every byte of 0x80 or above as a coding error.
class PStringEncodingAscii : public PStringEncoding
{
public:
    explicit PStringEncodingAscii(uint8_t flags_ = 0, uint16_t defaultChar_ = 0)
        : PStringEncoding(traitsAll, flags_, defaultChar_)
    {
    }
    std::unique_ptr<PStringEncoding> clone() const override;
    void _createParser(StringParser& holder) const override;
    void append(PString& out, unsigned ch) const override;
    int charLength(const char* text) const override;
    // Not supported: raises PAssert.
    void format(PString& out, const char* fmt, int argc, const char* const* argv) const override;
};

// One row of a code page's encode table.
struct PCodePageEntry
{
    uint16_t ch;
    uint16_t byte;
};

// A single-byte code page given by a decode table (128 units for the bytes 0x80..0xFF, 0 where the
// byte has no character) and an encode table sorted by character. Bytes below 0x80 stand for
// themselves and are in neither table.
class PStringEncodingCodePage : public PStringEncoding
{
public:
    void _createParser(StringParser& holder) const override;
    void append(PString& out, unsigned ch) const override;
    int charLength(const char* text) const override;
    void format(PString& out, const char* fmt, int argc, const char* const* argv) const override;

    // Decodes Windows-1252 bytes into units, advancing both cursors; undefined bytes are consumed
    // and give nothing. The output bound is tested before a byte is taken. Returns the units written.
    static size_t decodeChars(uint16_t*& out, uint16_t* outEnd, const char*& in, const char* inEnd);
    // The Windows-1252 byte for a unit, or -1 when there is none.
    static int encodeChar(uint16_t unit);

protected:
    PStringEncodingCodePage(uint8_t flags_, uint16_t defaultChar_, const uint16_t* decodeTable_,
                            const PCodePageEntry* encodeBegin_, const PCodePageEntry* encodeEnd_)
        : PStringEncoding(traitsAll, flags_, defaultChar_), _decodeTable(decodeTable_),
          _encodeBegin(encodeBegin_), _encodeEnd(encodeEnd_)
    {
    }

private:
    int _encode(unsigned ch) const;

    const uint16_t* _decodeTable;
    const PCodePageEntry* _encodeBegin;
    const PCodePageEntry* _encodeEnd;
};

class PStringEncodingWin1252 : public PStringEncodingCodePage
{
public:
    explicit PStringEncodingWin1252(uint8_t flags_ = 0, uint16_t defaultChar_ = 0);
    std::unique_ptr<PStringEncoding> clone() const override;

    // The published Windows-1252 mapping: 128 units for the bytes 0x80..0xFF, and its inverse
    // (123 entries sorted by character).
    static std::span<const uint16_t, 128> decodeTable();
    static std::span<const PCodePageEntry, 123> encodeTable();
};

// UTF-8; every unit can be held (surrogates as their own 3-byte forms).
class PStringEncodingUtf8 : public PStringEncoding
{
public:
    explicit PStringEncodingUtf8(uint8_t flags_ = 0, uint16_t defaultChar_ = 0)
        : PStringEncoding(traitsAll, flags_, defaultChar_)
    {
    }
    std::unique_ptr<PStringEncoding> clone() const override;
    void _createParser(StringParser& holder) const override;
    void append(PString& out, unsigned ch) const override;
    int charLength(const char* text) const override;
    void format(PString& out, const char* fmt, int argc, const char* const* argv) const override;
};

// The client's text form (see pstringx.h): Windows-1252 bytes, or the marker 0x10 followed by
// UTF-8 once a character outside Windows-1252 was added. Every unit can be held.
class PStringEncodingPStringX : public PStringEncoding
{
public:
    explicit PStringEncodingPStringX(uint8_t flags_ = 0, uint16_t defaultChar_ = 0)
        : PStringEncoding(traitsAll, flags_, defaultChar_)
    {
    }
    std::unique_ptr<PStringEncoding> clone() const override;
    void _createParser(StringParser& holder) const override;
    void append(PString& out, unsigned ch) const override;
    int charLength(const char* text) const override;
    // Over bytes while neither fmt, nor out, nor any argument is in the UTF-8 form; else over
    // characters, with characters above U+FFFF kept whole.
    void format(PString& out, const char* fmt, int argc, const char* const* argv) const override;
};

template <class Derived>
void _PStringParserImplT<Derived>::cloneInto(PStringEncoding::StringParser& holder) const
{
    if (holder.get() != this)
        holder.emplace<Derived>(static_cast<const Derived&>(*this));
}

#endif
