#include "rovazuz2a/commcommunicator.h"

#include <algorithm>
#include <cstring>

#include "plib/perror.h"
#include "rovazuz2a/commlzhl.h"

namespace
{
[[noreturn]] void misuse()
{
    throw PInternalError("Compression");
}

[[noreturn]] void frameTooLong()
{
    throw PInternalError("_CommCompressedCommunicator: LZHL frame is too long");
}
}

_CommCompressedCommunicator::_CommCompressedCommunicator(_CommVirtualCommunicator& link_) : link(link_) {}

_CommCompressedCommunicator::~_CommCompressedCommunicator() = default;

void _CommCompressedCommunicator::reset()
{
    on = false;
    codec.reset();
    input.reset();
    output.reset();
    decompressed.reset();
    readBuffer.reset();
    counters = LinkCounters();
    cipher = nullptr;
    fieldSize = 2;
}

void _CommCompressedCommunicator::setStreamEncryption(CommStreamEncryption* encryption)
{
    cipher = encryption;
}

void _CommCompressedCommunicator::startCompression(int kind, size_t frameSize_, bool gather_)
{
    if (on)
        misuse();
    if (kind != 1 && kind != 2)
        return;
    if (frameSize_ == 0)
        misuse();
    frameSize = frameSize_;
    fieldSize = frameSize <= 0xFFFF ? 2 : 4;
    maxCompressed = CommLZHL::calcMaxBuf(frameSize);
    const uint64_t fieldLimit = fieldSize == 2 ? 0xFFFF : 0xFFFFFFFF;
    frameLimit = std::min(maxCompressed, fieldLimit);
    safeSource = CommLZHL::calcMaxSource(frameLimit);
    // Room for one frame up to the limit, or for the pieces of a frame that would outgrow it.
    const uint64_t rest = frameSize % safeSource;
    const uint64_t pieces = frameSize / safeSource * (CommLZHL::calcWorstCase(safeSource) + fieldSize) +
                            (rest != 0 ? CommLZHL::calcWorstCase(rest) + fieldSize : 0);
    frameRoom = std::max(frameLimit + fieldSize, pieces);
    gather = gather_;
    outputSize = gather ? 2 * frameRoom : frameRoom;
    codec = std::make_unique<CommLZHL>(kind == 1 ? 16 : 14, cipher);
    // The compressor may look 5 bytes past its source; they stay zero.
    input = std::make_unique<uint8_t[]>(frameSize + 5);
    output = std::make_unique<uint8_t[]>(outputSize);
    decompressed = std::make_unique<uint8_t[]>(frameSize);
    readBuffer = std::make_unique<uint8_t[]>(maxCompressed + fieldSize);
    inputFill = composed = frameLength = frameWritten = 0;
    parkedWrite = nullptr;
    parkedWriteSize = 0;
    flushRequested = false;
    decompressedSize = readPos = readFill = frameEnd = 0;
    parkedRead = nullptr;
    parkedReadSize = 0;
    on = true;
}

size_t _CommCompressedCommunicator::writeIncomplete(const uint8_t* data, size_t n)
{
    if (n == 0)
        misuse();
    if (!on) {
        const size_t done = link.writeIncomplete(data, n);
        counters.bytesWritten += static_cast<uint32_t>(done);
        ++counters.writes;
        return done;
    }
    if (parkedWrite)
        misuse();
    if (frameLength != 0) {
        if (inputFill != 0)
            misuse();
        parkedWrite = data;
        parkedWriteSize = n;
        return 0;
    }
    const size_t taken = std::min<uint64_t>(frameSize - inputFill, n);
    memcpy(input.get() + inputFill, data, taken);
    inputFill += taken;
    if (inputFill == frameSize)
        _frameInput(false);
    return taken;
}

void _CommCompressedCommunicator::flush()
{
    if (!on)
        return;
    if (parkedWrite) {
        flushRequested = true;
        return;
    }
    if (inputFill == 0 && composed == 0)
        return;
    if (frameLength != 0)
        misuse();
    _frameInput(true);
}

// The collected input becomes a frame; the frames leave at once unless they gather, and then with
// push or once the output holds no room for another frame.
void _CommCompressedCommunicator::_frameInput(bool push)
{
    if (inputFill != 0)
        _composeInput();
    if (!gather || push || outputSize - composed < frameRoom) {
        frameLength = composed;
        frameWritten = 0;
        composed = 0;
        _writeFrameRest();
    }
}

void _CommCompressedCommunicator::_composeInput()
{
    uint8_t* at = output.get() + composed;
    size_t length = _composeFrame(at, input.get(), inputFill, true);
    // Bytes that do not compress (or defeat the code) would outgrow the limit in one frame: they
    // go in pieces that each fit.
    if (length == 0) {
        for (uint64_t from = 0; from < inputFill; from += safeSource)
            length += _composeFrame(at + length, input.get() + from, std::min(safeSource, inputFill - from), false);
    }
    inputFill = 0;
    composed += length;
}

// One frame at `at`: the length field, then the codec's frame. Returns its whole length, or 0
// when it may refuse and the frame would outgrow the limit.
size_t _CommCompressedCommunicator::_composeFrame(uint8_t* at, const uint8_t* src, size_t n, bool mayRefuse)
{
    uint8_t* data = at + fieldSize;
    const size_t room = std::min<uint64_t>(frameLimit, output.get() + outputSize - data);
    const size_t size = mayRefuse ? codec->compressWithin(data, room, src, n) : codec->compress(data, room, src, n);
    if (size == 0)
        return 0;
    for (uint32_t i = 0; i < fieldSize; ++i)
        at[i] = static_cast<uint8_t>(size >> (8 * (fieldSize - 1 - i)));
    return size + fieldSize;
}

void _CommCompressedCommunicator::_writeFrameRest()
{
    while (frameWritten < frameLength) {
        const size_t done = link.writeIncomplete(output.get() + frameWritten, frameLength - frameWritten);
        ++counters.writes;
        counters.bytesWritten += static_cast<uint32_t>(done);
        if (done == 0)
            return;
        frameWritten += done;
    }
    frameLength = 0;
}

void _CommCompressedCommunicator::_startFrame()
{
    frameEnd = fieldSize;
    readFill = 0;
}

void _CommCompressedCommunicator::_readFrameRest()
{
    while (readFill < frameEnd) {
        const size_t done = link.readIncomplete(readBuffer.get() + readFill, frameEnd - readFill);
        counters.bytesRead += static_cast<uint32_t>(done);
        if (done == 0)
            return;
        readFill += done;
    }
}

bool _CommCompressedCommunicator::_receiveFrame()
{
    for (;;) {
        _readFrameRest();
        if (readFill < frameEnd)
            return false;
        if (frameEnd != fieldSize)
            break;
        uint64_t length = 0;
        for (uint32_t i = 0; i < fieldSize; ++i)
            length = length << 8 | readBuffer[i];
        if (length > maxCompressed)
            frameTooLong();
        frameEnd += length;
        if (length == 0)
            break; // decodes to nothing: refused by the codec
    }
    decompressedSize =
        codec->decompress(decompressed.get(), frameSize, readBuffer.get() + fieldSize, frameEnd - fieldSize);
    readPos = 0;
    return true;
}

size_t _CommCompressedCommunicator::_handUp(uint8_t* buffer, size_t n)
{
    const size_t count = std::min<uint64_t>(decompressedSize - readPos, n);
    memcpy(buffer, decompressed.get() + readPos, count);
    readPos += count;
    return count;
}

size_t _CommCompressedCommunicator::readIncomplete(uint8_t* buffer, size_t n)
{
    if (!on) {
        const size_t done = link.readIncomplete(buffer, n);
        counters.bytesRead += static_cast<uint32_t>(done);
        return done;
    }
    // A frame that decodes to no bytes is passed over, so the read never waits on an idle link.
    while (readPos == decompressedSize) {
        _startFrame();
        if (!_receiveFrame()) {
            parkedRead = buffer;
            parkedReadSize = n;
            return 0;
        }
    }
    return _handUp(buffer, n);
}

_CommCompletion _CommCompressedCommunicator::completed(_CommCompletion counts)
{
    auto [read, written] = counts;
    counters.bytesRead += static_cast<uint32_t>(read);
    counters.bytesWritten += static_cast<uint32_t>(written);
    if (!on)
        return counts;
    if (written != 0) {
        if (inputFill != 0)
            misuse();
        frameWritten += written;
        if (frameWritten > frameLength)
            misuse();
        _writeFrameRest();
        written = 0;
        if (frameLength == 0 && parkedWrite) {
            written = std::min(parkedWriteSize, frameSize);
            memcpy(input.get(), parkedWrite, written);
            inputFill = written;
            parkedWrite = nullptr;
            if (flushRequested || inputFill == frameSize) {
                _frameInput(flushRequested);
                flushRequested = false;
            }
        }
    }
    if (read != 0) {
        if (!parkedRead)
            misuse();
        readFill += read;
        if (readFill > frameEnd)
            misuse();
        read = 0;
        for (;;) {
            if (!_receiveFrame())
                break;
            if (decompressedSize != 0) {
                read = _handUp(parkedRead, parkedReadSize);
                parkedRead = nullptr;
                break;
            }
            _startFrame();
        }
    }
    return {read, written};
}

_CommCompressedCommunicator::LinkCounters _CommCompressedCommunicator::takeLinkCounters()
{
    LinkCounters taken = counters;
    counters = LinkCounters();
    return taken;
}

_CommCompleteCommunicator::_CommCompleteCommunicator(_CommCompressedCommunicator& below_) : below(below_) {}

void _CommCompleteCommunicator::reset()
{
    pendingWrite = {};
    pendingRead = {};
}

template <typename Byte, typename Step>
size_t _CommCompleteCommunicator::_start(Pending<Byte>& pending, Byte* p, size_t n, Step step)
{
    PASSERT(pending.total == 0);
    size_t left = n;
    while (left > 0) {
        const size_t done = step(p, left);
        if (done == 0)
            break;
        PASSERT(done <= left);
        p += done;
        left -= done;
    }
    if (left == 0)
        return n;
    pending = {p, left, n};
    return 0;
}

template <typename Byte, typename Step>
uint64_t _CommCompleteCommunicator::_advance(Pending<Byte>& pending, uint64_t count, Step step)
{
    if (count == 0)
        return 0;
    PASSERT(pending.total != 0 && count <= pending.remaining);
    pending.pos += count;
    pending.remaining -= count;
    while (pending.remaining > 0) {
        const size_t done = step(pending.pos, pending.remaining);
        if (done == 0)
            return 0;
        PASSERT(done <= pending.remaining);
        pending.pos += done;
        pending.remaining -= done;
    }
    const uint64_t total = pending.total;
    pending = {};
    return total;
}

size_t _CommCompleteCommunicator::write(const uint8_t* data, size_t n)
{
    return _start(pendingWrite, data, n, [this](const uint8_t* p, size_t k) { return below.writeIncomplete(p, k); });
}

size_t _CommCompleteCommunicator::read(uint8_t* buffer, size_t n)
{
    return _start(pendingRead, buffer, n, [this](uint8_t* p, size_t k) { return below.readIncomplete(p, k); });
}

_CommCompletion _CommCompleteCommunicator::completed(_CommCompletion counts)
{
    const uint64_t written = _advance(pendingWrite, counts.second,
                                      [this](const uint8_t* p, size_t k) { return below.writeIncomplete(p, k); });
    const uint64_t read =
        _advance(pendingRead, counts.first, [this](uint8_t* p, size_t k) { return below.readIncomplete(p, k); });
    return {read, written};
}
