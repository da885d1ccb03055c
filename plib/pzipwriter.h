#ifndef plib_pzipwriter_h_included
#define plib_pzipwriter_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

class POutputStream;

// An entry's time and attributes as the caller gives them.
struct PZipFileInfo
{
    uint32_t sec;
    uint32_t min;
    uint32_t hour;
    uint32_t mday; // 1-31
    uint32_t mon;  // 0-11
    uint32_t year; // four digits, or years since 1900
    unsigned long dosDate; // taken unchanged when not 0
    unsigned long internalAttributes;
    unsigned long externalAttributes;
};

// Writes a PKZIP archive of stored or deflated entries to a sink (not owned, must outlive the
// writer). A sink that cannot seek gets a data descriptor after each entry's data; a seekable
// one gets the sizes filled into the local header. No ZIP64: an archive stays below 4 GiB and
// 65535 entries. Results are 0, errSink, errParam, errMemory or a zlib code; sink failures are
// logged. After a failed closeEntry or close the archive is unusable.
class PZipWriter
{
public:
    static constexpr int errSink = -1;
    static constexpr int errParam = -102;
    static constexpr int errMemory = -104;

    static constexpr int methodStored = 0;
    static constexpr int methodDeflated = 8;

    // A new writer; null when it cannot be allocated. close frees it.
    static PZipWriter* open(POutputStream& sink);

    // Closes an open entry first. A null name is written as "-"; without info the entry's time is
    // 0. Names, fields and comments stay below 64 KB (errParam otherwise).
    int openEntry(const char* name, const PZipFileInfo* info, const void* localExtra, unsigned localExtraSize,
                  const void* centralExtra, unsigned centralExtraSize, const char* comment, int method, int level);
    int write(const void* data, unsigned length);
    int closeEntry();
    // Closes an open entry, writes the central directory and the end record, and frees the
    // writer in every case.
    int close(const char* comment);

    PZipWriter(const PZipWriter&) = delete;
    PZipWriter& operator=(const PZipWriter&) = delete;

    static constexpr size_t entryBufferSize = 16384;

private:
    struct DirectoryBlock;
    struct Entry;

    explicit PZipWriter(POutputStream& out);
    ~PZipWriter();

    int putBytes(const void* data, size_t n);
    int putNumber(uint32_t value, int bytes);
    int writeEntryBuffer();
    int appendToDirectory(const uint8_t* data, size_t n);
    int putSizes(const uint32_t sizes[3]);
    int writeSizesBack(const uint32_t sizes[3]);
    void freeDirectory();

    POutputStream* sink;
    DirectoryBlock* firstBlock = nullptr;
    DirectoryBlock* lastBlock = nullptr;
    std::unique_ptr<Entry> entry; // the current entry's state, kept from one entry to the next
    bool entryOpen = false;
    uint32_t entryCount = 0;
    uint64_t position = 0; // bytes written to the sink; every offset in the archive
    bool cannotSeek;
};

#endif
