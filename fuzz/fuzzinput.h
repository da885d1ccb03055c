#ifndef fuzz_fuzzinput_h_included
#define fuzz_fuzzinput_h_included

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "plib/perror.h"

// Whether an assertion was raised in a source file of that name ("..., file <path>, line N").
inline bool fuzzRaisedIn(const PAssert& e, std::string_view file)
{
    const std::string_view message(e.message());
    const size_t at = message.find(file);
    return at != std::string_view::npos && at > 0 && (message[at - 1] == '/' || message[at - 1] == ' ') &&
           message.substr(at + file.size()).starts_with(", line ");
}

// Entry point of every target: libFuzzer's own main calls it, and so does the replay program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Runs one input through a parser. The parser's refusals of bad data (the PError family) are the
// expected outcome (false); an assertion raised by input is a fault, and so is any other exception.
// A parser whose refusal of some data is an assertion by design names its source file (ownFile,
// e.g. "commsgmlparser.cpp"): an assertion raised there is a refusal too.
template <class F>
bool fuzzRun(F&& parse, const char* ownFile = nullptr)
{
    try {
        parse();
        return true;
    } catch (const PAssert& e) {
        if (ownFile && fuzzRaisedIn(e, ownFile))
            return false;
        fprintf(stderr, "assertion from input: %s\n", e.message());
        abort();
    } catch (const PError&) {
        return false;
    }
}

// Reads a fuzz input as a stream of small values; past its end every read gives zeros or nothing.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data_, size_t size_) : data(data_), size(size_) {}

    bool empty() const { return at >= size; }
    size_t left() const { return size - at; }

    uint8_t byte() { return empty() ? 0 : data[at++]; }
    uint16_t u16() { return uint16_t(byte() << 8 | byte()); }
    uint32_t u32() { return uint32_t(u16()) << 16 | u16(); }

    // Up to n bytes.
    std::string_view bytes(size_t n)
    {
        const size_t k = n < left() ? n : left();
        std::string_view out(reinterpret_cast<const char*>(data) + at, k);
        at += k;
        return out;
    }
    // A record: a 16-bit length, then up to that many bytes.
    std::string_view record() { return bytes(u16()); }
    std::string_view rest() { return bytes(left()); }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

#endif
