#ifndef fuzz_fuzzvalidator_h_included
#define fuzz_fuzzvalidator_h_included

#include <cstdint>

#include "protocols/atfvalidator.h"

// A validator that answers as the input's configuration says and keeps nothing: bit 0 declines the
// message, bit 1 its fields, bit 2 accepts every value.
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

#endif
