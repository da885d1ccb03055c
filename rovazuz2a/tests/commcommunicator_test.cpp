#include "rovazuz2a/commcommunicator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plib/perror.h"
#include "plib/pmultisocketrw.h"
#include "rovazuz2a/commlzhl.h"
#include "rovazuz2a/commstreamencryption.h"
#include "rovazuz2a/tests/commlzhltestdata.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes textBytes(size_t n)
{
    static const char line[] = "player 17 raises 250 chips at table 4 seat 2; pot 1300\n";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(line[i % (sizeof line - 1)]);
    return b;
}

// A slot of the multi-socket as the link, as a connection's thread uses it.
class SlotLink : public _CommVirtualCommunicator
{
public:
    SlotLink(PMultiSocketRW& sockets_, int slot_) : sockets(sockets_), slot(slot_) {}
    size_t writeIncomplete(const uint8_t* data, size_t n) override { return sockets.send(slot, data, n, true); }
    size_t readIncomplete(uint8_t* buffer, size_t n) override { return sockets.recv(slot, buffer, n, true); }
    _CommCompletion asyncWriteOk() override { return {0, sockets.bytesSent(slot)}; }
    _CommCompletion asyncReadOk() override { return {sockets.bytesReceived(slot), 0}; }

private:
    PMultiSocketRW& sockets;
    int slot;
};

// One end of a socketpair with the whole stack over it.
class StackEnd
{
public:
    explicit StackEnd(int fd) : sockets(wakeUpRead()), link(sockets, sockets.addSocket(fd)), compressed(link),
                                complete(compressed)
    {
    }
    ~StackEnd() { close(wake[0]), close(wake[1]); }

    // Passes the link's next event (if one comes within the wait) up the layers.
    _CommCompletion event(int waitMs = 5000)
    {
        int slot = 0;
        const int outcome = lastOutcome = sockets.wait(slot, waitMs);
        if (outcome == PMultiSocketRW::waitRecv)
            return complete.completed(compressed.completed(link.asyncReadOk()));
        if (outcome == PMultiSocketRW::waitSend)
            return complete.completed(compressed.completed(link.asyncWriteOk()));
        EXPECT_EQ(outcome, PMultiSocketRW::waitTimeout);
        return {0, 0};
    }
    bool idle() const { return lastOutcome == PMultiSocketRW::waitTimeout; }

private:
    int wakeUpRead()
    {
        EXPECT_EQ(pipe2(wake, O_NONBLOCK | O_CLOEXEC), 0);
        return wake[0];
    }

    int wake[2] = {-1, -1};
    int lastOutcome = -1;
    PMultiSocketRW sockets;
    SlotLink link;

public:
    _CommCompressedCommunicator compressed;
    _CommCompleteCommunicator complete;
};

// A stack on one end of a socketpair; the other end is a plain blocking socket for raw bytes.
class CommunicatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        end = std::make_unique<StackEnd>(fds[0]);
    }
    void TearDown() override { close(fds[1]); }

    // Socket buffers small enough that a large frame cannot leave at once.
    void narrowBuffers()
    {
        int size = 4096;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    void sendRaw(const Bytes& b) { ASSERT_EQ(send(fds[1], b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    // Everything the peer can read now.
    Bytes receiveRaw()
    {
        Bytes all;
        uint8_t buf[65536];
        for (ssize_t n; (n = recv(fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            all.insert(all.end(), buf, buf + n);
        return all;
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<StackEnd> end;
};

// Splits raw bytes into frames and decodes them with a fresh codec.
Bytes decodeFrames(const Bytes& wire, uint32_t fieldSize, int variant, size_t frameSize, size_t* frames = nullptr)
{
    CommLZHL codec(variant);
    Bytes all;
    size_t pos = 0;
    while (pos < wire.size()) {
        uint64_t length = 0;
        for (uint32_t i = 0; i < fieldSize; ++i)
            length = length << 8 | wire.at(pos++);
        Bytes out(frameSize);
        out.resize(codec.decompress(out.data(), frameSize, wire.data() + pos, length));
        all.insert(all.end(), out.begin(), out.end());
        pos += length;
        if (frames)
            ++*frames;
    }
    return all;
}

TEST_F(CommunicatorTest, WithoutCompressionBytesPassStraightThroughAndAreCounted)
{
    for (int kind : {0, 3})
        end->compressed.startCompression(kind, 64000);
    EXPECT_FALSE(end->compressed.compressing());
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(end->complete.write(hello.data(), hello.size()), hello.size());
    EXPECT_EQ(receiveRaw(), hello);
    sendRaw({'w', 'o', 'r'});
    Bytes in(3);
    EXPECT_EQ(end->complete.read(in.data(), in.size()), 3u);
    EXPECT_EQ(in, (Bytes{'w', 'o', 'r'}));
    const auto counters = end->compressed.takeLinkCounters();
    EXPECT_EQ(counters.bytesWritten, 5u);
    EXPECT_EQ(counters.writes, 1u);
    EXPECT_EQ(counters.bytesRead, 3u);
    EXPECT_EQ(end->compressed.takeLinkCounters().bytesWritten, 0u);
}

struct LayoutRow
{
    const char* name;
    int kind;
    size_t frameSize;
    uint32_t fieldSize;
    int variant;
};

const LayoutRow layoutRows[] = {
    {"Frame64000", 1, 64000, 2, 16},
    {"Frame65535", 2, 65535, 2, 14},
    {"Frame65536", 2, 65536, 4, 14},
    {"Frame512000", 1, 512000, 4, 16},
};

class CommunicatorLayout : public CommunicatorTest, public testing::WithParamInterface<LayoutRow>
{
};

// A flush sends the collected bytes as one frame: the big-endian length, then the codec's frame.
TEST_P(CommunicatorLayout, FlushSendsOneLengthPrefixedFrame)
{
    const LayoutRow& row = GetParam();
    end->compressed.startCompression(row.kind, row.frameSize);
    EXPECT_EQ(end->compressed.lengthFieldSize(), row.fieldSize);
    const Bytes data = textBytes(3000);
    EXPECT_EQ(end->complete.write(data.data(), data.size()), data.size());
    EXPECT_TRUE(receiveRaw().empty());
    end->compressed.flush();

    CommLZHL codec(row.variant);
    Bytes frame(CommLZHL::calcMaxBuf(data.size()));
    frame.resize(codec.compress(frame.data(), data.data(), data.size()));
    Bytes expected;
    for (uint32_t i = row.fieldSize; i-- > 0;)
        expected.push_back(static_cast<uint8_t>(frame.size() >> (8 * i)));
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(receiveRaw(), expected);
    EXPECT_EQ(end->compressed.takeLinkCounters().bytesWritten, expected.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CommunicatorLayout, testing::ValuesIn(layoutRows),
                         [](const testing::TestParamInfo<LayoutRow>& info) { return info.param.name; });

// Two handler writes of 40000 with frame size 64000: the second takes the 24000 bytes that fill the
// frame, which then leaves; the rest of it goes into the next frame at once.
TEST_F(CommunicatorTest, SecondWriteFillsTheFrameAndCompletesWhenTheLinkTakesIt)
{
    end->compressed.startCompression(1, 64000);
    const Bytes data = textBytes(80000);
    EXPECT_EQ(end->complete.write(data.data(), 40000), 40000u);
    EXPECT_TRUE(receiveRaw().empty());
    EXPECT_EQ(end->compressed.writeIncomplete(data.data() + 40000, 40000), 24000u);
    Bytes wire = receiveRaw();
    EXPECT_EQ(decodeFrames(wire, 2, 16, 64000).size(), 64000u);
    EXPECT_EQ(end->compressed.writeIncomplete(data.data() + 64000, 16000), 16000u);
    EXPECT_TRUE(receiveRaw().empty());
    end->compressed.flush();
    const Bytes rest = receiveRaw();
    wire.insert(wire.end(), rest.begin(), rest.end());
    size_t frames = 0;
    EXPECT_EQ(decodeFrames(wire, 2, 16, 64000, &frames), data);
    EXPECT_EQ(frames, 2u);
}

// Bytes that do not compress would outgrow the 2-byte length in one frame: they go as several
// frames that each fit, and the stream is whole on the other side.
TEST_F(CommunicatorTest, AFrameThatWouldOutgrowItsLengthFieldGoesInPieces)
{
    const Bytes noise = randomBytes(65535, 9);
    {
        CommLZHL codec(14);
        Bytes one(CommLZHL::calcMaxBuf(noise.size()));
        ASSERT_GT(codec.compress(one.data(), noise.data(), noise.size()), 65535u) << "the premise";
    }
    end->compressed.startCompression(2, 65535);
    EXPECT_EQ(end->complete.write(noise.data(), noise.size()), noise.size());
    size_t frames = 0;
    EXPECT_EQ(decodeFrames(receiveRaw(), 2, 14, 65535, &frames), noise);
    EXPECT_EQ(frames, 2u);
}

// The same writes when the link keeps part of the frame: the rest of the second write is parked and
// the write completes, with its whole size, once the frame has left.
TEST_F(CommunicatorTest, SecondWriteWaitsWhileTheFrameIsInFlight)
{
    narrowBuffers();
    end->compressed.startCompression(1, 64000);
    const Bytes data = randomBytes(80000, 5);
    EXPECT_EQ(end->complete.write(data.data(), 40000), 40000u);
    EXPECT_EQ(end->complete.write(data.data() + 40000, 40000), 0u);
    Bytes wire;
    _CommCompletion done{0, 0};
    for (int turn = 0; turn < 10000 && done.second == 0; ++turn) {
        const Bytes more = receiveRaw();
        wire.insert(wire.end(), more.begin(), more.end());
        done = end->event(more.empty() ? 5000 : 0);
    }
    EXPECT_EQ(done, (_CommCompletion{0, 40000}));
    end->compressed.flush();
    for (int turn = 0; turn < 10000; ++turn) {
        const Bytes more = receiveRaw();
        wire.insert(wire.end(), more.begin(), more.end());
        end->event(more.empty() ? 50 : 0);
        if (more.empty() && end->idle())
            break;
    }
    EXPECT_EQ(decodeFrames(wire, 2, 16, 64000), data);
}

// Keys handed out from one seed on each side, so the two ends of a connection agree.
class SeededKeys : public CommStreamEncryption
{
public:
    int nextReceiveByte() override { return static_cast<int>(receive() & 0xFF); }
    int nextSendByte() override { return static_cast<int>(send() & 0xFF); }

private:
    std::minstd_rand send{11};
    std::minstd_rand receive{11};
};

// Two stacks over one socketpair with key streams: everything written arrives whole, in order,
// across parked writes and frames cut at arbitrary points.
TEST_F(CommunicatorTest, StreamCrossesTheLinkInFrames)
{
    narrowBuffers();
    StackEnd peer(dup(fds[1]));
    SeededKeys keys;
    SeededKeys peerKeys;
    end->compressed.setStreamEncryption(&keys);
    peer.compressed.setStreamEncryption(&peerKeys);
    end->compressed.startCompression(2, 20000);
    peer.compressed.startCompression(2, 20000);

    Bytes data = textBytes(90000);
    const Bytes noise = randomBytes(60000, 8);
    data.insert(data.begin() + 30000, noise.begin(), noise.end());
    Bytes received(data.size());
    size_t sent = 0;
    size_t got = 0;
    bool writing = false;
    bool reading = false;
    for (int turn = 0; turn < 100000 && got < data.size(); ++turn) {
        if (!writing && sent < data.size()) {
            const size_t n = std::min<size_t>(7000, data.size() - sent);
            writing = end->complete.write(data.data() + sent, n) == 0;
            if (!writing) {
                sent += n;
                end->compressed.flush();
            }
        }
        if (!reading) {
            const size_t n = std::min<size_t>(3000, data.size() - got);
            reading = peer.complete.read(received.data() + got, n) == 0;
            if (!reading)
                got += n;
        }
        // The writing end also finishes frames in flight after its writes have completed.
        if (const _CommCompletion c = end->event(0); c.second != 0) {
            writing = false;
            sent += c.second;
            end->compressed.flush();
        }
        if (const _CommCompletion c = peer.event(0); c.first != 0) {
            reading = false;
            got += c.first;
        }
    }
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(received, data);
    EXPECT_LT(peer.compressed.takeLinkCounters().bytesRead, data.size());
}

struct LengthRow
{
    const char* name;
    size_t frameSize;
    uint64_t length;
    bool readFirst; // the length arrives after the read was parked
    bool tooLong;
};

const LengthRow lengthRows[] = {
    {"AtLimit", 1000, 1532, false, false},
    {"AtLimitAfterParkedRead", 1000, 1532, true, false},
    {"AboveLimit", 1000, 1533, false, true},
    {"AboveLimitAfterParkedRead", 1000, 1533, true, true},
    {"AboveLimitFourBytes", 512000, 768033, false, true},
    {"AboveLimitFourBytesAfterParkedRead", 512000, 768033, true, true},
};

class CommunicatorLength : public CommunicatorTest, public testing::WithParamInterface<LengthRow>
{
};

// A frame of the largest allowed length is taken (bytes after its end symbol stay unread); one
// byte more is refused, whether the length was read at once or finished a parked read.
TEST_P(CommunicatorLength, ReceivedLengthIsCheckedAgainstTheLimit)
{
    const LengthRow& row = GetParam();
    end->compressed.startCompression(1, row.frameSize);
    const uint32_t fieldSize = end->compressed.lengthFieldSize();
    Bytes in(1);
    if (row.readFirst) {
        EXPECT_EQ(end->complete.read(in.data(), 1), 0u);
    }
    Bytes header;
    for (uint32_t i = fieldSize; i-- > 0;)
        header.push_back(static_cast<uint8_t>(row.length >> (8 * i)));
    Bytes wire = header;
    if (!row.tooLong) {
        wire.insert(wire.end(), {0x8E, 0xFE, 0x80});
        wire.resize(header.size() + row.length);
    }
    sendRaw(wire);
    try {
        const _CommCompletion c = row.readFirst ? end->event() : _CommCompletion{end->complete.read(in.data(), 1), 0};
        EXPECT_FALSE(row.tooLong);
        EXPECT_EQ(c.first, 1u);
        EXPECT_EQ(in[0], 0x61);
    } catch (const PInternalError& e) {
        EXPECT_TRUE(row.tooLong);
        EXPECT_STREQ(e.message(), "_CommCompressedCommunicator: LZHL frame is too long");
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, CommunicatorLength, testing::ValuesIn(lengthRows),
                         [](const testing::TestParamInfo<LengthRow>& info) { return info.param.name; });

// A peer's frame that decodes to no bytes does not leave the read waiting on an idle link; a frame
// of length 0 does not decode.
TEST_F(CommunicatorTest, EmptyFramesFromThePeer)
{
    for (bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst);
        TearDown();
        SetUp();
        end->compressed.startCompression(1, 64000);
        Bytes in(1);
        if (readFirst) {
            EXPECT_EQ(end->complete.read(in.data(), 1), 0u);
        }
        sendRaw({0x00, 0x02, 0xFE, 0x80, 0x00, 0x03, 0x8E, 0xFE, 0x80});
        const uint64_t got = readFirst ? end->event().first : end->complete.read(in.data(), 1);
        EXPECT_EQ(got, 1u);
        EXPECT_EQ(in[0], 0x61);
    }
    TearDown();
    SetUp();
    end->compressed.startCompression(1, 64000);
    sendRaw({0x00, 0x00});
    Bytes in(1);
    try {
        end->complete.read(in.data(), 1);
        FAIL() << "read";
    } catch (const PInternalError& e) {
        EXPECT_STREQ(e.message(), "CommLZHL: error decompressing frame");
    }
}

TEST_F(CommunicatorTest, RequestsTheStateDoesNotAllow)
{
    const uint8_t byte = 0;
    auto expectError = [](const char* text, auto call) {
        try {
            call();
            ADD_FAILURE() << "no error: " << text;
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), text);
        }
    };
    EXPECT_THROW(end->complete.completed({0, 1}), PAssert);
    EXPECT_THROW(end->complete.completed({1, 0}), PAssert);
    end->compressed.startCompression(1, 64000);
    expectError("Compression", [&] { end->compressed.startCompression(1, 64000); });
    expectError("Compression", [&] { end->compressed.writeIncomplete(&byte, 0); });

    narrowBuffers();
    end->compressed.reset();
    EXPECT_FALSE(end->compressed.compressing());
    const Bytes big(1 << 20, 0x55);
    EXPECT_EQ(end->complete.write(big.data(), big.size()), 0u);
    EXPECT_THROW(end->complete.write(&byte, 1), PAssert);
}
}
