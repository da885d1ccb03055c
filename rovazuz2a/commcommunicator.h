#ifndef rovazuz2a_commcommunicator_h_included
#define rovazuz2a_commcommunicator_h_included

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rovazuz2a/commvirtualcommunicator.h"

class CommLZHL;
class CommStreamEncryption;

// The layer over the link: before compression starts it passes bytes straight through; after it,
// the byte stream travels as LZHL frames behind a 2- or 4-byte big-endian length. At most one
// frame is in flight; a write that arrives meanwhile is parked until the frame has left.
// Driven by the connection's one thread.
class _CommCompressedCommunicator
{
public:
    // Traffic of the link, with and without compression.
    struct LinkCounters
    {
        uint32_t bytesRead = 0;
        uint32_t bytesWritten = 0;
        uint32_t writes = 0;
    };

    // The link is not owned and outlives this layer.
    explicit _CommCompressedCommunicator(_CommVirtualCommunicator& link);
    ~_CommCompressedCommunicator();
    _CommCompressedCommunicator(const _CommCompressedCommunicator&) = delete;
    _CommCompressedCommunicator& operator=(const _CommCompressedCommunicator&) = delete;

    // Before every connection: compression off, buffers freed, counters and stream cipher cleared.
    void reset();
    // The stream cipher for the next startCompression; not owned, it must outlive the compression.
    void setStreamEncryption(CommStreamEncryption* encryption);
    // Kind 1 compresses with the 32 KB window, kind 2 with the 16 KB one, other kinds leave
    // compression off. Compression already on throws PInternalError "Compression". gather: a full
    // frame waits for flush (or for the output to fill) so the frames of one batch of writes leave
    // in one link write; else it leaves at once.
    void startCompression(int kind, size_t frameSize, bool gather = false);
    bool compressing() const { return on; }
    // 2 for frame sizes up to 65535, else 4.
    uint32_t lengthFieldSize() const { return fieldSize; }

    // As the link's: the bytes taken or handed up at once, 0 when the request waits. A request the
    // state does not allow throws PInternalError "Compression".
    size_t writeIncomplete(const uint8_t* data, size_t n);
    size_t readIncomplete(uint8_t* buffer, size_t n);
    // Sends the partly filled frame; the handler calls it when it has nothing more to write.
    void flush();
    // Every completion the link reports goes through here: it is counted and, when compressing,
    // turned into the counts of the requests above that it finished.
    _CommCompletion completed(_CommCompletion counts);

    // Hands out the counters and starts them again from 0.
    LinkCounters takeLinkCounters();

private:
    void _frameInput(bool push);
    void _composeInput();
    size_t _composeFrame(uint8_t* at, const uint8_t* src, size_t n, bool mayRefuse);
    void _writeFrameRest();
    void _startFrame();
    void _readFrameRest();
    // Advances the frame being received as far as the link allows; true once it is decompressed.
    bool _receiveFrame();
    size_t _handUp(uint8_t* buffer, size_t n);

    _CommVirtualCommunicator& link;
    bool on = false;
    std::unique_ptr<CommLZHL> codec;
    CommStreamEncryption* cipher = nullptr;
    uint64_t frameSize = 0;
    uint64_t maxCompressed = 0;
    uint32_t fieldSize = 2;
    // The largest frame this end sends: the peer's limit, and no more than the length field holds.
    uint64_t frameLimit = 0;
    // A source that can never outgrow frameLimit. Collected bytes that compress past the limit
    // go out as several frames of at most this many bytes.
    uint64_t safeSource = 0;

    std::unique_ptr<uint8_t[]> input;
    uint64_t inputFill = 0;
    std::unique_ptr<uint8_t[]> output;
    uint64_t outputSize = 0;
    uint64_t frameRoom = 0; // the most one frame (or its pieces) takes in the output
    bool gather = false;
    uint64_t composed = 0;  // frames in the output, not handed to the link yet
    uint64_t frameLength = 0; // 0: no frame in flight
    uint64_t frameWritten = 0;
    const uint8_t* parkedWrite = nullptr;
    uint64_t parkedWriteSize = 0;
    bool flushRequested = false;

    std::unique_ptr<uint8_t[]> decompressed;
    uint64_t decompressedSize = 0;
    uint64_t readPos = 0;
    std::unique_ptr<uint8_t[]> readBuffer;
    uint64_t readFill = 0;
    uint64_t frameEnd = 0;
    uint8_t* parkedRead = nullptr;
    uint64_t parkedReadSize = 0;

    LinkCounters counters;
};

// The layer the stream protocol handler calls: a read or write either completes whole at once or
// stays pending until the link's completions finish it. One pending write and one pending read.
class _CommCompleteCommunicator
{
public:
    // The layer below is not owned and outlives this one.
    explicit _CommCompleteCommunicator(_CommCompressedCommunicator& below);

    // Forgets pending requests before a new connection.
    void reset();
    // n when done at once, else 0 with the rest pending; the buffer stays valid until it completes.
    size_t write(const uint8_t* data, size_t n);
    size_t read(uint8_t* buffer, size_t n);
    // Turns the counts from below into (whole read, whole write) sizes; 0 while unfinished.
    _CommCompletion completed(_CommCompletion counts);

private:
    template <typename Byte>
    struct Pending
    {
        Byte* pos = nullptr;
        uint64_t remaining = 0;
        uint64_t total = 0;
    };
    template <typename Byte, typename Step>
    static size_t _start(Pending<Byte>& pending, Byte* p, size_t n, Step step);
    template <typename Byte, typename Step>
    static uint64_t _advance(Pending<Byte>& pending, uint64_t count, Step step);

    _CommCompressedCommunicator& below;
    Pending<const uint8_t> pendingWrite;
    Pending<uint8_t> pendingRead;
};

#endif
