#ifndef gui_zipfilewriter_h_included
#define gui_zipfilewriter_h_included

#include <cstdint>
#include <ctime>

class POutputStream;
class PZipWriter;

// A ZIP archive written entry by entry to a stream the caller owns (it must outlive the writer).
// Every failure throws PInternalError with the archive's texts.
class ZipFileWriter
{
public:
    // level: 0 stores, above 9 counts as 9.
    ZipFileWriter(POutputStream& out, int32_t level);
    // Closes the archive when still open; a failure then is logged, not thrown.
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    // Dated with the broken-down local time, or the current one when none is given.
    void openSubFile(const char* name, const struct tm* time);
    void write(const void* data, int32_t length);
    void closeSubFile();
    // Writes the directory; later calls do nothing.
    void close();

private:
    int32_t openFlag = 0; // 1 open, -1 closed
    PZipWriter* archive = nullptr;
    int32_t level;
};

#endif
