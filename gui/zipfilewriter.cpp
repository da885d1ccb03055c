#include "gui/zipfilewriter.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pzipwriter.h"

ZipFileWriter::ZipFileWriter(POutputStream& out, int32_t level_)
    : archive(PZipWriter::open(out)), level(level_ < 10 ? level_ : 9)
{
    if (!archive)
        throw PInternalError("ZIP: Unable to open ZIP file");
    openFlag = 1;
}

ZipFileWriter::~ZipFileWriter()
{
    try {
        close();
    } catch (PError& err) {
        PLog("%s", err.message());
    } catch (...) {
        PLog("ZIP: error closing file");
    }
}

void ZipFileWriter::openSubFile(const char* name, const struct tm* time)
{
    if (openFlag != 1)
        throw PInternalError("ZIP: error opening subFile");
    struct tm now;
    if (!time) {
        const time_t seconds = ::time(nullptr);
        localtime_r(&seconds, &now);
        time = &now;
    }
    const PZipFileInfo info = {static_cast<uint32_t>(time->tm_sec),  static_cast<uint32_t>(time->tm_min),
                               static_cast<uint32_t>(time->tm_hour), static_cast<uint32_t>(time->tm_mday),
                               static_cast<uint32_t>(time->tm_mon),  static_cast<uint32_t>(time->tm_year),
                               0,
                               0,
                               0};
    const int method = level != 0 ? PZipWriter::methodDeflated : PZipWriter::methodStored;
    if (archive->openEntry(name, &info, nullptr, 0, nullptr, 0, nullptr, method, level < -1 ? -1 : level) != 0)
        throw PInternalError("ZIP: error opening subFile");
}

void ZipFileWriter::write(const void* data, int32_t length)
{
    if (openFlag != 1 || length < 0 || archive->write(data, static_cast<unsigned>(length)) != 0)
        throw PInternalError("ZIP: write error");
}

void ZipFileWriter::closeSubFile()
{
    if (openFlag != 1 || archive->closeEntry() != 0)
        throw PInternalError("ZIP: error closing file");
}

void ZipFileWriter::close()
{
    if (openFlag != 1)
        return;
    openFlag = -1;
    PZipWriter* closing = archive;
    archive = nullptr;
    if (closing->close(nullptr) != 0)
        throw PInternalError("ZIP: error closing file");
}
