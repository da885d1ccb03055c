#ifndef plib_pjpegerror_h_included
#define plib_pjpegerror_h_included

#include <cstdio>

#include <jpeglib.h>

// The process's libjpeg error manager is this library's own jpeg_std_error (declared by jpeglib.h):
// everything that sets up libjpeg goes through it. Its error exit formats the message, destroys the
// libjpeg object and leaves the library's C frames by a jump to the thread's innermost PJpegRun,
// which raises PInternalError "JPEG: <message>". Warnings are counted; no message reaches stderr.

// Runs body with libjpeg errors raised as above. body holds libjpeg calls only: an error jumps
// over its frames, so nothing in them may own an object with a destructor. Runs may nest.
void PJpegRun(void (*body)(void*), void* context);

template <class Body>
void PJpegRun(Body& body)
{
    PJpegRun([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

// For source and destination callbacks: ends the running libjpeg call with "JPEG: <text>".
// Outside any PJpegRun the error is thrown from here, through whatever frames lie above.
[[noreturn]] void PJpegFail(const char* text);

#endif
