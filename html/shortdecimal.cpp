#include "html/shortdecimal.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t mantissaMin = -32768;
constexpr int32_t mantissaMax = 32766;
constexpr int exponentMax = 127;
constexpr int exponentUnderflow = -129;

bool fits(int64_t m) { return m >= mantissaMin && m <= mantissaMax; }
bool fitsDouble(double x) { return x >= -32768.0 && x < 32767.0; }

// Rounds halves away from zero, as the stored mantissas are.
int32_t roundMantissa(double x) { return static_cast<int32_t>(std::round(x)); }

constexpr double lowPowers[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr double highPowers[16] = {1e0,   1e16,  1e32,  1e48,  1e64,  1e80,  1e96,  1e112,
                                   1e128, 1e144, 1e160, 1e176, 1e192, 1e208, 1e224, 1e240};

template <class Int>
constexpr Int power10(int k)
{
    Int p = 1;
    for (int i = 0; i < k; ++i)
        p *= 10;
    return p;
}

// m x 10^e rounded as toInt64/toInt32 specify; a product past the type's range saturates at its
// maximum, as larger exponents do.
template <class Int>
Int toInteger(int16_t mantissa, int8_t exponent, int maxExponent, Int maxValue)
{
    const Int m = mantissa;
    if (exponent == 0)
        return m;
    if (exponent > 0) {
        if (exponent > maxExponent)
            return maxValue;
        const Int p = power10<Int>(exponent);
        if (m > maxValue / p || m < -(maxValue / p))
            return maxValue;
        return m * p;
    }
    const int k = -exponent;
    if (k > maxExponent)
        return 0;
    const Int p = power10<Int>(k);
    const Int q = m / p;
    return (m - q * p >= p / 2) ? q + 1 : q;
}

} // namespace

void ShortDecimal::normalize(uint8_t kind_, int32_t m, int e)
{
    kind = kind_;
    if (!fits(m)) {
        do {
            if (++e > exponentMax) {
                kind = kindOverflow;
                exponent = 0;
                mantissa = m < -9 ? -1 : 1;
                return;
            }
            m /= 10;
        } while (!fits(m));
        while (e < 0 && m % 10 == 0) {
            m /= 10;
            ++e;
        }
    } else {
        while (e > exponentMax) {
            if (!fits(static_cast<int64_t>(m) * 10)) {
                kind = kindOverflow;
                exponent = 0;
                mantissa = m < 0 ? -1 : 1;
                return;
            }
            m *= 10;
            --e;
        }
    }
    if (e <= exponentUnderflow) {
        exponent = 0;
        mantissa = 0;
        return;
    }
    exponent = static_cast<int8_t>(e);
    mantissa = static_cast<int16_t>(m);
}

void ShortDecimal::fromDouble(uint8_t kind_, double x)
{
    kind = kind_;
    if (fitsDouble(x)) {
        int e = 0;
        int32_t m = roundMantissa(x);
        while (x != m) {
            x *= 10;
            if (!fitsDouble(x)) {
                while (e < 0 && m % 10 == 0) {
                    m /= 10;
                    ++e;
                }
                break;
            }
            if (--e <= exponentUnderflow) {
                exponent = 0;
                mantissa = 0;
                return;
            }
            m = roundMantissa(x);
        }
        exponent = static_cast<int8_t>(e);
        mantissa = static_cast<int16_t>(m);
        return;
    }
    for (int e = 1; e <= exponentMax; ++e) {
        x *= 0.1;
        if (fitsDouble(x)) {
            exponent = static_cast<int8_t>(e);
            mantissa = static_cast<int16_t>(roundMantissa(x));
            return;
        }
    }
    kind = kindOverflow;
    exponent = 0;
    mantissa = x >= 0 ? 1 : -1;
}

void ShortDecimal::negate()
{
    if (mantissa == mantissaMin) {
        kind = kindOverflow;
        exponent = 0;
        mantissa = -1;
        return;
    }
    mantissa = static_cast<int16_t>(-mantissa);
}

void ShortDecimal::multiply(const ShortDecimal& other)
{
    if (kind == kindOverflow || other.kind == kindOverflow) {
        kind = kindOverflow;
        return;
    }
    normalize(kind, int32_t{mantissa} * other.mantissa, exponent + other.exponent);
}

void ShortDecimal::divideBy100()
{
    if (kind != kindOverflow)
        normalize(kind, mantissa, exponent - 2);
}

void ShortDecimal::multiplyBy100()
{
    if (kind != kindOverflow)
        normalize(kind, mantissa, exponent + 2);
}

double ShortDecimal::toDouble() const
{
    double x = mantissa;
    const int k = exponent < 0 ? -exponent : exponent;
    if (exponent >= 0)
        return x * lowPowers[k & 15] * highPowers[k >> 4];
    return x / lowPowers[k & 15] / highPowers[k >> 4];
}

int64_t ShortDecimal::toInt64() const { return toInteger<int64_t>(mantissa, exponent, 18, INT64_MAX); }

int32_t ShortDecimal::toInt32() const { return toInteger<int32_t>(mantissa, exponent, 9, INT32_MAX); }
