#include "plib/pzipwriter.h"

#include "plib/pzlib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstream.h"

namespace
{

constexpr uint32_t localHeaderSignature = 0x04034B50;
constexpr uint32_t centralHeaderSignature = 0x02014B50;
constexpr uint32_t endRecordSignature = 0x06054B50;
constexpr uint16_t versionNeeded = 20;
constexpr uint16_t versionMadeBy = 0;
constexpr size_t centralHeaderSize = 46;
constexpr unsigned maxFieldSize = 0xFFFF;
// Where the CRC-32 and the two sizes sit in the local and in the central header.
constexpr uint32_t localCrcOffset = 14;
constexpr size_t centralCrcOffset = 16;
constexpr uint16_t flagDataDescriptor = 8;

// General-purpose flag bits that tell a reader how hard the entry was compressed.
struct LevelFlags
{
    int level;
    uint16_t flags;
};
const LevelFlags levelFlagRows[] = {{9, 2}, {8, 2}, {2, 4}, {1, 6}};

uint16_t flagsForLevel(int level)
{
    for (const LevelFlags& row : levelFlagRows)
        if (row.level == level)
            return row.flags;
    return 0;
}

struct Field
{
    uint32_t value;
    int bytes;
};

void putLittleEndian(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// DOS time in the low half, date in the high half.
unsigned long dosDateTime(const PZipFileInfo& info)
{
    unsigned long year = info.year;
    if (year >= 1980)
        year -= 1980;
    else if (year >= 80)
        year -= 80;
    unsigned long date = info.mday + 32 * (info.mon + 1ul) + 512 * year;
    unsigned long time = info.sec / 2 + 32 * info.min + 2048ul * info.hour;
    return date * 65536 + time;
}
}

struct PZipWriter::DirectoryBlock
{
    static constexpr uint32_t dataSize = 4080;
    DirectoryBlock* next = nullptr;
    uint32_t left = dataSize;
    uint32_t filled = 0;
    uint8_t data[dataSize];
};

struct PZipWriter::Entry
{
    z_stream zs = {}; // also counts the totals of a stored entry
    bool deflateReady = false;
    uint32_t localHeaderOffset = 0;
    std::unique_ptr<uint8_t[]> record; // its central directory record
    size_t recordSize = 0;
    uint16_t flags = 0;
    int method = 0;
    uint8_t buffer[entryBufferSize];
    unsigned long dosTime = 0;
    uLong crc = 0;

    uInt waiting() const { return entryBufferSize - zs.avail_out; }
    void restartBuffer()
    {
        zs.next_out = buffer;
        zs.avail_out = entryBufferSize;
    }
};

PZipWriter::PZipWriter(POutputStream& out)
    : sink(&out), entry(new (std::nothrow) Entry), cannotSeek(!out.isSeekable())
{
}

PZipWriter::~PZipWriter()
{
    freeDirectory();
    if (entry && entry->deflateReady)
        deflateEnd(&entry->zs);
}

PZipWriter* PZipWriter::open(POutputStream& sink)
{
    PZipWriter* w = new (std::nothrow) PZipWriter(sink);
    if (w && !w->entry) {
        delete w;
        return nullptr;
    }
    return w;
}

int PZipWriter::putBytes(const void* data, size_t n)
{
    try {
        sink->write(data, n);
    } catch (const PError& e) {
        PLog("ZIP: error writing to stream: %s", e.message());
        return errSink;
    }
    position += n;
    return 0;
}

int PZipWriter::putNumber(uint32_t value, int bytes)
{
    uint8_t le[4];
    putLittleEndian(le, value, bytes);
    return putBytes(le, bytes);
}

int PZipWriter::openEntry(const char* name, const PZipFileInfo* info, const void* localExtra,
                          unsigned localExtraSize, const void* centralExtra, unsigned centralExtraSize,
                          const char* comment, int method, int level)
{
    if (method != methodStored && method != methodDeflated)
        return errParam;
    if (!name)
        name = "-";
    size_t nameSize = strlen(name);
    size_t commentSize = comment ? strlen(comment) : 0;
    if (nameSize > maxFieldSize || commentSize > maxFieldSize || localExtraSize > maxFieldSize ||
        centralExtraSize > maxFieldSize || (!localExtra && localExtraSize) || (!centralExtra && centralExtraSize))
        return errParam;
    if (entryOpen) {
        int err = closeEntry();
        if (err != 0)
            return err;
    }

    Entry& e = *entry;
    e.method = method;
    e.dosTime = info ? (info->dosDate ? info->dosDate : dosDateTime(*info)) : 0;
    e.flags = flagsForLevel(level) | (cannotSeek ? flagDataDescriptor : 0);
    e.localHeaderOffset = static_cast<uint32_t>(position);
    e.crc = 0;

    e.recordSize = centralHeaderSize + nameSize + centralExtraSize + commentSize;
    e.record.reset(new (std::nothrow) uint8_t[e.recordSize]);
    if (!e.record)
        return errMemory;
    uint8_t* r = e.record.get();
    const Field centralFields[] = {
        {centralHeaderSignature, 4},
        {versionMadeBy, 2},
        {versionNeeded, 2},
        {e.flags, 2},
        {static_cast<uint32_t>(method), 2},
        {static_cast<uint32_t>(e.dosTime), 4},
        {0, 4}, // CRC-32 and sizes, filled when the entry closes
        {0, 4},
        {0, 4},
        {static_cast<uint32_t>(nameSize), 2},
        {centralExtraSize, 2},
        {static_cast<uint32_t>(commentSize), 2},
        {0, 2}, // disk number start
        {info ? static_cast<uint32_t>(info->internalAttributes) : 0, 2},
        {info ? static_cast<uint32_t>(info->externalAttributes) : 0, 4},
        {e.localHeaderOffset, 4},
    };
    for (const Field& f : centralFields) {
        putLittleEndian(r, f.value, f.bytes);
        r += f.bytes;
    }
    memcpy(r, name, nameSize);
    if (centralExtraSize)
        memcpy(r + nameSize, centralExtra, centralExtraSize);
    if (commentSize)
        memcpy(r + nameSize + centralExtraSize, comment, commentSize);

    const Field localFields[] = {
        {localHeaderSignature, 4},
        {versionNeeded, 2},
        {e.flags, 2},
        {static_cast<uint32_t>(method), 2},
        {static_cast<uint32_t>(e.dosTime), 4},
        {0, 4},
        {0, 4},
        {0, 4},
        {static_cast<uint32_t>(nameSize), 2},
        {localExtraSize, 2},
    };
    int err = 0;
    for (const Field& f : localFields)
        if ((err = putNumber(f.value, f.bytes)) != 0)
            break;
    if (err == 0)
        err = putBytes(name, nameSize);
    if (err == 0 && localExtraSize)
        err = putBytes(localExtra, localExtraSize);

    e.restartBuffer();
    e.zs.total_in = 0;
    e.zs.total_out = 0;
    if (err != 0)
        return err;
    if (method == methodDeflated) {
        err = deflateInit2_(&e.zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, plibZlibVersion,
                            sizeof(z_stream));
        if (err != Z_OK)
            return err;
        e.deflateReady = true;
    }
    entryOpen = true;
    return 0;
}

int PZipWriter::writeEntryBuffer()
{
    int err = putBytes(entry->buffer, entry->waiting());
    entry->restartBuffer();
    return err;
}

int PZipWriter::write(const void* data, unsigned length)
{
    if (!entryOpen || (!data && length))
        return errParam;
    if (length == 0)
        return 0;
    Entry& e = *entry;
    e.crc = crc32(e.crc, static_cast<const Bytef*>(data), length);
    e.zs.next_in = static_cast<const Bytef*>(data);
    e.zs.avail_in = length;
    int err = Z_OK;
    while (err == Z_OK && e.zs.avail_in > 0) {
        if (e.zs.avail_out == 0 && (err = writeEntryBuffer()) != 0)
            break;
        if (e.method == methodDeflated) {
            err = deflate(&e.zs, Z_NO_FLUSH);
        } else {
            uInt n = std::min(e.zs.avail_in, e.zs.avail_out);
            memcpy(e.zs.next_out, e.zs.next_in, n);
            e.zs.next_in += n;
            e.zs.avail_in -= n;
            e.zs.next_out += n;
            e.zs.avail_out -= n;
            e.zs.total_in += n;
            e.zs.total_out += n;
        }
    }
    // zlib must not keep the caller's pointer.
    e.zs.next_in = nullptr;
    e.zs.avail_in = 0;
    return err;
}

int PZipWriter::closeEntry()
{
    if (!entryOpen)
        return errParam;
    Entry& e = *entry;
    int err = Z_OK;
    if (e.method == methodDeflated) {
        do {
            // A block lost here would leave a corrupt entry behind a success.
            if (e.zs.avail_out == 0 && writeEntryBuffer() != 0) {
                err = errSink;
                break;
            }
            err = deflate(&e.zs, Z_FINISH);
        } while (err == Z_OK);
    }
    if (err == Z_STREAM_END)
        err = Z_OK;
    if (err == Z_OK && e.waiting() > 0)
        err = writeEntryBuffer();
    if (e.deflateReady) {
        int endErr = deflateEnd(&e.zs);
        e.deflateReady = false;
        if (err == Z_OK)
            err = endErr;
    }

    // CRC-32, compressed size, uncompressed size.
    const uint32_t sizes[3] = {static_cast<uint32_t>(e.crc), static_cast<uint32_t>(e.zs.total_out),
                               static_cast<uint32_t>(e.zs.total_in)};
    if (err == Z_OK) {
        for (int i = 0; i < 3; ++i)
            putLittleEndian(e.record.get() + centralCrcOffset + 4 * i, sizes[i], 4);
        err = appendToDirectory(e.record.get(), e.recordSize);
        if (err == 0)
            ++entryCount;
    }
    e.record.reset();
    if (err == Z_OK)
        err = cannotSeek ? putSizes(sizes) : writeSizesBack(sizes);
    entryOpen = false;
    return err;
}

int PZipWriter::putSizes(const uint32_t sizes[3])
{
    int err = 0;
    for (int i = 0; i < 3 && err == 0; ++i)
        err = putNumber(sizes[i], 4);
    return err;
}

// Fills the sizes into the local header of a seekable sink; the position count stays as it was.
int PZipWriter::writeSizesBack(const uint32_t sizes[3])
{
    long here;
    try {
        here = sink->tell();
        sink->seek(static_cast<int>(entry->localHeaderOffset + localCrcOffset), SEEK_SET);
    } catch (const PError& ex) {
        PLog("ZIP: error seeking in stream: %s", ex.message());
        return errSink;
    }
    uint64_t saved = position;
    int err = putSizes(sizes);
    position = saved;
    try {
        sink->seek(static_cast<int>(here), SEEK_SET);
    } catch (const PError& ex) {
        PLog("ZIP: error seeking in stream: %s", ex.message());
        err = errSink;
    }
    return err;
}

int PZipWriter::appendToDirectory(const uint8_t* data, size_t n)
{
    while (n > 0) {
        if (!lastBlock || lastBlock->left == 0) {
            DirectoryBlock* b = new (std::nothrow) DirectoryBlock;
            if (!b)
                return errMemory;
            (lastBlock ? lastBlock->next : firstBlock) = b;
            lastBlock = b;
        }
        uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, lastBlock->left));
        memcpy(lastBlock->data + lastBlock->filled, data, k);
        lastBlock->filled += k;
        lastBlock->left -= k;
        data += k;
        n -= k;
    }
    return 0;
}

void PZipWriter::freeDirectory()
{
    while (firstBlock) {
        DirectoryBlock* next = firstBlock->next;
        delete firstBlock;
        firstBlock = next;
    }
    lastBlock = nullptr;
}

int PZipWriter::close(const char* comment)
{
    size_t commentSize = comment ? strlen(comment) : 0;
    int err = commentSize > maxFieldSize ? errParam : 0;
    if (err == 0 && entryOpen)
        err = closeEntry();
    uint64_t directoryOffset = position;
    uint64_t directorySize = 0;
    for (DirectoryBlock* b = firstBlock; b && err == 0; b = b->next) {
        err = putBytes(b->data, b->filled);
        directorySize += b->filled;
    }
    freeDirectory();
    if (err == 0) {
        const Field endFields[] = {
            {endRecordSignature, 4},
            {0, 2}, // this disk
            {0, 2}, // disk where the central directory starts
            {entryCount, 2},
            {entryCount, 2},
            {static_cast<uint32_t>(directorySize), 4},
            {static_cast<uint32_t>(directoryOffset), 4},
            {static_cast<uint32_t>(commentSize), 2},
        };
        for (const Field& f : endFields)
            if ((err = putNumber(f.value, f.bytes)) != 0)
                break;
        if (err == 0 && commentSize)
            err = putBytes(comment, commentSize);
    }
    delete this;
    return err;
}
