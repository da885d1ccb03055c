#ifndef fuzz_fuzzthin_h_included
#define fuzz_fuzzthin_h_included

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "protocols/thinatfstruct.h"

// What the thin-pattern targets share. An input is: a byte choosing the read, a configuration byte
// (bit 0 the validating read instead of parseMsg, bit 1 with a validator, the rest the validator's
// answers), then the body.

// Answers as the input's configuration says and keeps nothing: bit 0 declines the message, bit 1
// its fields, bit 2 accepts every value.
class FuzzValidator : public AtfValidator
{
public:
    explicit FuzzValidator(uint8_t answers_) : answers(answers_) {}
    bool wantsMessage(const char*) override { return !(answers & 1); }
    bool wantsFields(const char*) override { return !(answers & 2); }
    bool onValue(int64_t, const char*, const char*, int) override { return answers & 4; }
    bool onUint64(uint64_t, const char*, const char*, int) override { return answers & 4; }

private:
    uint8_t answers;
};

using FuzzThinRead = void (*)(CommMsgParser&, AtfValidator*, bool);

// The validating read of T (a structure's under the path "fuzz"), or parseMsg and then readBack of
// what it read.
template <class T, auto readBack>
void fuzzThinRead(CommMsgParser& parser, AtfValidator* validator, bool validate)
{
    if (validate) {
        PString report;
        if constexpr (Atf::ThinStructType<T>)
            T::validateBody(parser, validator, "fuzz", report);
        else
            T::validateBody(parser, validator, report);
        return;
    }
    T value;
    value.parseMsg(parser);
    readBack(value);
}

template <size_t N>
int fuzzThinInput(const uint8_t* data, size_t size, const FuzzThinRead (&reads)[N])
{
    FuzzInput in(data, size);
    const uint8_t which = in.byte();
    const uint8_t config = in.byte();
    const CommMsgBody body = fuzzBodyOf(in.rest());
    FuzzValidator validator(config >> 2);
    fuzzRun([&] {
        CommMsgParser parser(body);
        reads[which % N](parser, config & 2 ? &validator : nullptr, config & 1);
    });
    return 0;
}

#endif
