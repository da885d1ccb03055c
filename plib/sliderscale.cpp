#include "plib/sliderscale.h"

#include <algorithm>
#include <cmath>

namespace
{
// Nearest multiple of unit, halves away from zero.
double nearestMultiple(double x, double unit)
{
    double q = x / unit;
    return unit * std::trunc(q + (q < 0 ? -0.5 : 0.5));
}

// The coarse unit for a value: the first row whose threshold (times 10^(digits - 2)) lies below it.
struct UnitRow
{
    double threshold;
    double unit;
};
const UnitRow unitRows[] = {{750, 1000}, {375, 500}, {175, 250}};
const double smallestUnit = 100;
}

void SliderScale::roundValue(int64_t& value) const
{
    if (value <= minimum) {
        value = std::max(value, step);
        return;
    }
    if (value <= 0) // no magnitude to round by
        return;

    double v = static_cast<double>(value);
    double p = std::pow(10.0, std::trunc(std::log10(v)) - 2);
    double unit = smallestUnit * p;
    for (const UnitRow& row : unitRows) {
        if (std::trunc(row.threshold * p + 0.5) < v) {
            unit = row.unit * p;
            break;
        }
    }
    double u = std::trunc(unit + 0.5);
    if (step >= 2)
        u = nearestMultiple(u, static_cast<double>(step));
    if (u == 0) // a step more than twice the unit: nothing to round to
        return;

    v = nearestMultiple(v, u);
    if (v >= static_cast<double>(maximum))
        value = maximum;
    else
        value = static_cast<int64_t>(v);
    value = std::max({value, minimum, step});
}
