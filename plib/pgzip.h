#ifndef plib_pgzip_h_included
#define plib_pgzip_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "plib/pinflate.h"

class PInputStream;
class POutputStream;
class _PGzipStream;

// Packs bytes into one gzip member on a sink (not owned, must outlive the writer). The sink gets
// the 10-byte header at once, then 16384-byte blocks, then the rest and the trailer at close.
class PGzipWriter
{
public:
    // A level above 9 is taken as 9, a negative one keeps zlib's default.
    PGzipWriter(POutputStream& sink, int level);
    PGzipWriter(const PGzipWriter&) = delete;
    PGzipWriter& operator=(const PGzipWriter&) = delete;
    // Closes a writer still open; logs instead of throwing.
    ~PGzipWriter();

    // PInternalError "GZIP: write error" when not all was taken (a failed sink, a closed writer).
    void write(const void* data, size_t length);
    // Completes the member; "GZIP: write error" when it cannot be completed. Later calls do nothing.
    void close();

private:
    std::unique_ptr<_PGzipStream> stream;
};

// Unpacks a gzip stream from a source (not owned, must outlive the reader); members one after
// the other read as one run of data, and data that is not gzip is read back unchanged.
class PGzipReader
{
public:
    // Already reads the header.
    explicit PGzipReader(PInputStream& source);
    PGzipReader(const PGzipReader&) = delete;
    PGzipReader& operator=(const PGzipReader&) = delete;
    ~PGzipReader();

    // The bytes delivered, 0 at the end of the data. A corrupt or cut-short stream, a failed
    // source or a closed reader raise PInternalError "GZIP: read error" on the call after the one
    // that met the fault (at once when that call delivered nothing); more than the output limit
    // in all raises PParserError.
    size_t read(void* buffer, size_t length);
    void close();

    // Data from a peer or a file never expands past this many bytes.
    void setMaxOutput(uint64_t bytes) { maxOutput = bytes; }

private:
    std::unique_ptr<_PGzipStream> stream;
    uint64_t delivered = 0;
    uint64_t maxOutput = PInflate::defaultMaxOutput;
};

#endif
