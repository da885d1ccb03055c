#ifndef rovazuz2a_commjpegencode_h_included
#define rovazuz2a_commjpegencode_h_included

class PBlock;
class PImageSource;

// Encodes the pixels [left, right) x [top, bottom) of source as a baseline JPEG that replaces
// out's content. Every line of the source is read, those outside the rectangle are dropped.
// quality 0..100 sets the compression quality; any larger value keeps libjpeg's default.
// Errors: PInternalError "encodeJpeg: rectangle outside the image" leaves out untouched;
// a libjpeg error raises PInternalError "JPEG: <message>" with out holding what was written so
// far; an error of the source or of out passes through as it was raised.
void encodeJpeg(PBlock& out, PImageSource& source, int left, int top, int right, int bottom, unsigned quality);

// The whole picture.
void encodeJpeg(PBlock& out, PImageSource& source, unsigned quality);

#endif
