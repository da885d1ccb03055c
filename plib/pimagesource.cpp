#include "plib/pimagesource.h"

void PImageSource::readLineMasked(uint8_t* buffer, uint8_t*)
{
    readLine(buffer);
}
