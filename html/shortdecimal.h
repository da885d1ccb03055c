#ifndef html_shortdecimal_h_included
#define html_shortdecimal_h_included

#include <cstdint>

// A parsed number held exactly as a 16-bit decimal mantissa and a decimal exponent: 1.25 is
// 125 x 10^-2. Four bytes, no allocation. Mantissas produced here lie in -32768..32766.
struct ShortDecimal
{
    // The caller's code (unit or token kind) stored unchanged; 0 no value, kindOverflow out of range.
    uint8_t kind = 0;
    int8_t exponent = 0;
    int16_t mantissa = 0;

    // Out of range: exponent 0, mantissa +1 or -1 giving the direction of the overflow.
    static constexpr uint8_t kindOverflow = 18;

    // The closest representable form of m x 10^e.
    void normalize(uint8_t kind_, int32_t m, int e);
    void fromDouble(uint8_t kind_, double x);
    // Negating -32768 overflows: kind 18 with mantissa -1.
    void negate();
    bool isZero() const { return kind == 0 || (kind != kindOverflow && mantissa == 0); }
    // An overflowed operand makes the result kind 18, exponent and mantissa untouched.
    void multiply(const ShortDecimal& other);
    void divideBy100();
    void multiplyBy100();

    double toDouble() const;
    // Rounded: positive values half up, negative values truncated toward zero.
    int64_t toInt64() const;
    int32_t toInt32() const;
};

static_assert(sizeof(ShortDecimal) == 4);

#endif
