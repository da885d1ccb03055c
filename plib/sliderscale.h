#ifndef plib_sliderscale_h_included
#define plib_sliderscale_h_included

#include <cstdint>

// The range of a slider's scale, in the slider's unit.
struct SliderScale
{
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t step = 0;

    // Rounds value in place to a coarse value after its magnitude (100, 250, 500, 1000 times a power
    // of ten), then to the step, keeps it within the range and raises it to the step at least; a
    // value not above the minimum is only raised to the step. A value that cannot be rounded (not positive, or a step so coarse
    // that the rounding unit becomes 0) is left as it is.
    void roundValue(int64_t& value) const;
};

#endif
