#include <malloc.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/stream0protocolhandler.h"
#include "rovazuz2a/tests/stream0testlink.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its interface header comes with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{

// One block as it was read off the wire.
struct Block
{
    uint32_t length;
    uint8_t flags;
    int64_t msgSize; // -1 when the block carries none
    std::string payload;
};

std::vector<Block> parseBlocks(const std::string& wire, uint32_t h)
{
    std::vector<Block> out;
    size_t at = 0;
    while (at + h <= wire.size()) {
        Block b;
        b.length = h == 5 ? stream0GetU32(wire, at) : (uint8_t(wire[at]) << 8 | uint8_t(wire[at + 1]));
        b.flags = uint8_t(wire[at + h - 1]);
        size_t p = at + h;
        b.msgSize = -1;
        if ((b.flags & 0xC0) == 0x80) {
            b.msgSize = stream0GetU32(wire, p);
            p += 4;
        }
        if (b.length < h || at + b.length > wire.size())
            break;
        b.payload = wire.substr(p, at + b.length - p);
        out.push_back(b);
        at += b.length;
    }
    return out;
}

std::string be16(uint16_t v)
{
    return std::string{char(v >> 8), char(v)};
}

std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    stream0PutU32(s, 0, v);
    return s;
}

struct LayoutCase
{
    const char* name;
    uint8_t protocol;
    size_t body;
    std::vector<uint32_t> lengths;
    std::vector<uint8_t> flags;
    int64_t firstMsgSize;
};

class Stream0BlockLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Stream0BlockLayout, MessagesAreCutAtTheBlockSize)
{
    const LayoutCase& c = GetParam();
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(c.protocol, 64000));
    const uint32_t h = c.protocol == 5 ? 5 : 3;
    const std::string body = stream0Body(c.body, 3);
    _CommMsg msg = stream0Msg(6, 0x42, body);
    msg.flags = 0x0100;
    pair.end->handler->_writeMsg(0, 0, msg);
    size_t total = 0;
    for (uint32_t l : c.lengths)
        total += l;
    const std::vector<Block> blocks = parseBlocks(pair.collect(total), h);
    ASSERT_EQ(blocks.size(), c.lengths.size());
    std::string payload;
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].length, c.lengths[i]) << "block " << i;
        EXPECT_EQ(blocks[i].flags, c.flags[i]) << "block " << i;
        EXPECT_EQ(blocks[i].payload[0], 6) << "priority of block " << i;
        payload += blocks[i].payload.substr(i == 0 ? 0 : 1);
    }
    EXPECT_EQ(blocks[0].msgSize, c.firstMsgSize);
    EXPECT_EQ(payload, std::string("\x06\x01\x00\x42", 4) + body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream0BlockLayout,
    ::testing::Values(LayoutCase{"FitsOneBlockWithTheSizeFieldReserved", 3, 63989, {63996}, {0xC1}, -1},
                      LayoutCase{"OneByteMoreIsCut", 3, 63990, {64000, 5}, {0x81, 0x41}, 63994},
                      LayoutCase{"Protocol5FitsOneBlock", 5, 63987, {63996}, {0xC1}, -1},
                      LayoutCase{"Protocol5OneByteMoreIsCut", 5, 63988, {64000, 7}, {0x81, 0x41}, 63992},
                      LayoutCase{"ThreeBlocks", 3, 130000, {64000, 64000, 2019}, {0x81, 0x01, 0x41}, 130004}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes a message body takes on the wire, cut into blocks (no multiplexing).
size_t wireSize(size_t body, uint32_t block, uint32_t h)
{
    if (body + 4 + h + 4 <= block)
        return body + 4 + h;
    size_t total = block;
    size_t rest = body - (block - h - 4 - 4);
    while (rest + 1 + h > block) {
        total += block;
        rest -= block - h - 1;
    }
    return total + rest + 1 + h;
}

// The priority byte of every block, in wire order.
std::string levelsOf(const std::vector<Block>& blocks)
{
    std::string s;
    for (const Block& b : blocks)
        s += char('a' + b.payload[0]);
    return s;
}

TEST(Stream0Priorities, AHigherLevelGoesFirstAndInterruptsALongMessage)
{
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000));
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    _CommMsg low = stream0Msg(3, 1, stream0Body(2500, 1));
    _CommMsg high = stream0Msg(9, 1, stream0Body(2500, 2));
    h._storeMsg(0, 0, low);
    h._storeMsg(0, 0, high);
    EXPECT_EQ(h.getQueueSize(), 2u);
    h._flushMsg();
    std::string wire = pair.collect(2 * wireSize(2500, 1000, 3));
    EXPECT_EQ(levelsOf(parseBlocks(wire, 3)), "jjjddd") << "every level-9 block before level 3";
    EXPECT_EQ(h.getQueueSize(), 0u);

    // With the socket full, a level-12 message waits for the next refill and then goes between
    // two level-9 blocks.
    int small = 2048;
    ASSERT_EQ(setsockopt(pair.end->socket.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    _CommMsg longer = stream0Msg(9, 1, stream0Body(400000, 3));
    h._writeMsg(0, 0, longer);
    ASSERT_NE(pair.end->socket.events() & POLLOUT, 0) << "the socket must be full for this case";
    _CommMsg urgent = stream0Msg(12, 1, "now");
    h._writeMsg(0, 0, urgent);
    const std::string levels = levelsOf(parseBlocks(pair.collect(wireSize(400000, 1000, 3) + wireSize(3, 1000, 3)), 3));
    const size_t at = levels.find('m');
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, 0u);
    EXPECT_EQ(levels.find_first_not_of('j'), at) << levels.substr(0, 20);
    EXPECT_EQ(levels.find('j', at), at + 1) << "the level-9 message goes on after it";
}

TEST(Stream0Priorities, AnEchoThatFindsTheBufferFullGoesAheadOfAllData)
{
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000, 5000, 30000));
    int small = 2048;
    ASSERT_EQ(setsockopt(pair.end->socket.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    _CommMsg msg = stream0Msg(9, 1, stream0Body(300000, 5));
    pair.end->handler->_writeMsg(0, 0, msg);
    ASSERT_NE(pair.end->socket.events() & POLLOUT, 0) << "the socket must be full for this case";
    const std::string request = be16(9) + "\xC2" + std::string("\x05\x01", 2) + be32(77);
    pair.peer->write(request);
    const std::vector<Block> blocks = parseBlocks(pair.collect(wireSize(300000, 1000, 3) + request.size()), 3);
    size_t echo = blocks.size();
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].flags == 0xC2)
            echo = i;
    ASSERT_LT(echo, blocks.size());
    EXPECT_GT(echo, 0u);
    EXPECT_LT(echo + 1, blocks.size()) << "the level-9 message goes on after the echo";
    EXPECT_EQ(blocks[echo].payload, request.substr(3));
}

TEST(Stream0Blocks, AToleratedStrictViolationCutsTheConnectionAfterItsBlocks)
{
    Stream0RawPair pair(true);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    ASSERT_TRUE(h.setCompression(15));
    ASSERT_TRUE(h.setFrameSize(1000));
    pair.end->init();
    h.setStrictEnforcement(0, 100000, 1); // grace 1: cut after 2 blocks
    std::string proposal = std::string("\x03\x03", 2) + be32(0) + be32(0) + be32(1000) + be32(0) + '\0' +
                           std::string(23, '\0');
    pair.peer->write(proposal);
    ASSERT_TRUE(pair.drive([&] { return pair.end->started; }));
    EXPECT_EQ(h.getProtocol(), 3) << "protocol 3 has no strict checks";
    pair.peer->read(42);

    Stream0RawPair strict(true);
    Stream0ProtocolHandlerBase& s = *strict.end->handler;
    ASSERT_TRUE(s.setCompression(15));
    ASSERT_TRUE(s.setFrameSize(1000));
    strict.end->init();
    s.setStrictEnforcement(0, 100000, 1);
    std::string p4(42, '\0');
    p4[0] = 4;
    p4[5] = 3;
    stream0PutU32(p4, 14, 1000);
    stream0PutU32(p4, 18, 0); // differs from the server's 15: a violation, tolerated once
    stream0PutU32(p4, 38, stream0CheckValue(reinterpret_cast<const uint8_t*>(p4.data()), 38));
    uint32_t state = 0;
    stream0Scramble(state, reinterpret_cast<uint8_t*>(p4.data()) + 5, 37);
    strict.peer->write(p4);
    ASSERT_TRUE(strict.drive([&] { return strict.end->started; }));
    EXPECT_EQ(s.getCompression(), 0u);
    strict.peer->read(48);
    std::string three;
    for (int i = 0; i < 3; ++i)
        three += be16(3 + 4 + 1) + "\xC1" + std::string("\x01\x00\x00\x07", 4) + "x";
    strict.peer->write(three);
    EXPECT_EQ(errorOf([&] { strict.drive([] { return false; }); }),
              "Stream0ProtocolHandler: Read - protection counter");
    EXPECT_EQ(strict.end->record.messages.size(), 2u);
}

struct RoutingCase
{
    const char* name;
    bool mux;
    uint16_t expectedMux;
    uint32_t expectedChannel;
};

class Stream0Routing : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P(Stream0Routing, RoutingFieldsTravelOnlyWithMultiplexing)
{
    const RoutingCase& c = GetParam();
    Stream0TestPair pair;
    pair.client->handler->setMultiplexing(c.mux);
    ASSERT_TRUE(pair.connect());
    EXPECT_EQ(pair.server->handler->isMultiplexed(), c.mux);
    _CommMsg msg = stream0Msg(15, 0x33, stream0Body(70000, 4));
    msg.flags = 0x0200;
    pair.client->handler->_writeMsg(0x1234, 0xDEADBEEF, msg);
    ASSERT_TRUE(stream0Drive({pair.client.get(), pair.server.get()},
                             [&] { return pair.server->record.messages.size() == 1; }));
    const Stream0Delivered& d = pair.server->record.messages[0];
    EXPECT_EQ(d.mux, c.expectedMux);
    EXPECT_EQ(d.muxChannelId, c.expectedChannel);
    EXPECT_EQ(d.flags, 0x0200);
    EXPECT_EQ(d.type, 0x33);
    EXPECT_EQ(d.priority, 15);
    EXPECT_EQ(d.body, stream0Body(70000, 4));
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0Routing,
                         ::testing::Values(RoutingCase{"Multiplexed", true, 0x1234, 0xDEADBEEF},
                                           RoutingCase{"Plain", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OneWriteCase
{
    const char* name;
    bool tls;
    uint32_t compression;
    size_t body;
};

class Stream0OneWrite : public ::testing::TestWithParam<OneWriteCase>
{
};

// A message of two blocks (or two compressed frames, or several TLS records) goes to the socket in
// one write: a tail written apart would wait for the peer's acknowledgement of what went before.
TEST_P(Stream0OneWrite, AMessageOfSeveralBlocksLeavesInOneWrite)
{
    const OneWriteCase& c = GetParam();
    Stream0TestPair pair(c.tls);
    for (Stream0TestEnd* end : {pair.client.get(), pair.server.get()})
        ASSERT_TRUE(end->handler->setCompression(c.compression));
    ASSERT_TRUE(pair.connect());
    ASSERT_EQ(pair.client->handler->getCompression(), c.compression);
    const std::string body = stream0Body(c.body, 6);
    _CommMsg msg = stream0Msg(5, 1, body);
    pair.client->socket.writes = 0;
    pair.client->handler->_writeMsg(0, 0, msg);
    ASSERT_TRUE(stream0Drive({pair.client.get(), pair.server.get()},
                             [&] { return pair.server->record.messages.size() == 1; }));
    EXPECT_EQ(pair.server->record.messages[0].body, body);
    EXPECT_EQ(pair.client->socket.writes, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0OneWrite,
                         ::testing::Values(OneWriteCase{"Plain", false, 0, 65536},
                                           OneWriteCase{"Compressed", false, 14, 65536},
                                           OneWriteCase{"CompressedThreeFrames", false, 15, 100000},
                                           OneWriteCase{"TLS", true, 0, 65536},
                                           OneWriteCase{"TLSCompressed", true, 14, 65536}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream0Blocks, APrivateBodyGoesOutWithItsReceiversIds)
{
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000));
    _CommMsg msg = stream0Msg(2, 9, std::string(8, '\0') + "rest");
    msg.flags = _CommMsg::flagIdPatch;
    msg.recvId = 0x01020304;
    msg.sendId = 0xA0B0C0D0;
    pair.end->handler->_writeMsg(0, 0, msg);
    const std::vector<Block> blocks = parseBlocks(pair.collect(3 + 4 + 12), 3);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].payload, std::string("\x02\x00\x01\x09", 4) + be32(0x01020304) + be32(0xA0B0C0D0) + "rest");

    _CommMsg shortBody = stream0Msg(2, 9, "1234567");
    shortBody.flags = _CommMsg::flagIdPatch;
    EXPECT_EQ(errorOf([&] { pair.end->handler->_writeMsg(0, 0, shortBody); }), "Body size");
}

TEST(Stream0Blocks, WritesNeedAConnectionAndAPriority)
{
    Stream0RawPair pair(false);
    _CommMsg msg = stream0Msg(2, 9, "x");
    EXPECT_EQ(errorOf([&] { pair.end->handler->_writeMsg(0, 0, msg); }), "Not initialized");
    ASSERT_TRUE(pair.connectClient(3, 1000));
    _CommMsg bad = stream0Msg(2, 9, "x");
    bad.priority = 16;
    EXPECT_EQ(errorOf([&] { pair.end->handler->_writeMsg(0, 0, bad); }), "Priority");
}

TEST(Stream0Blocks, InterleavedLevelsAreReassembled)
{
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000));
    // Level 3: a first block declaring 4 + 6 bytes, then level 9 whole, then level 3's last block.
    pair.peer->write(be16(3 + 4 + 4 + 3) + "\x81" + be32(10) + std::string("\x03\x00\x00\x07", 4) + "abc" +
                     be16(3 + 4 + 2) + "\xC1" + std::string("\x09\x00\x05\x08", 4) + "hi" + be16(3 + 1 + 3) +
                     "\x41" + "\x03" + "def");
    Stream0Record& rec = pair.end->record;
    ASSERT_TRUE(pair.drive([&] { return rec.messages.size() == 2; }));
    EXPECT_EQ(rec.messages[0].body, "hi");
    EXPECT_EQ(rec.messages[0].flags, 5);
    EXPECT_EQ(rec.messages[1].body, "abcdef");
    EXPECT_EQ(rec.messages[1].type, 7);
    EXPECT_EQ(rec.messages[1].priority, 3);
}

// Bytes the process holds from the allocator now.
size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST(Stream0Blocks, ADeclaredSizeIsNeverAllocatedBeforeTheBytesArrive)
{
    Stream0RawPair pair(false);
    ASSERT_TRUE(pair.connectClient(3, 1000));
    const uint32_t declared = 200u << 20; // below the default cap
    ASSERT_LT(declared, Stream0ProtocolHandlerBase::defaultIncomingMessageCap);
    // Level 3 announces a large message and sends three bytes of it; level 9 then comes whole,
    // which shows that the first block has been read.
    pair.peer->write(be16(3 + 4 + 4 + 3) + "\x81" + be32(declared + 4) + std::string("\x03\x00\x00\x07", 4) + "abc" +
                     be16(3 + 4 + 2) + "\xC1" + std::string("\x09\x00\x05\x08", 4) + "hi");
    Stream0Record& rec = pair.end->record;
    const size_t before = allocatedBytes();
    ASSERT_TRUE(pair.drive([&] { return rec.messages.size() == 1; }));
    const size_t after = allocatedBytes();
    EXPECT_LT(after - std::min(after, before), size_t(1) << 20);
}

struct ReadErrorCase
{
    const char* name;
    std::string bytes;
    const char* error;
};

class Stream0ReadError : public ::testing::TestWithParam<ReadErrorCase>
{
};

TEST_P(Stream0ReadError, MalformedBlocksCloseWithTheirText)
{
    const ReadErrorCase& c = GetParam();
    Stream0RawPair pair(false);
    pair.end->handler->setIncomingMessageCap(5000);
    ASSERT_TRUE(pair.connectClient(3, 1000));
    pair.peer->write(c.bytes);
    EXPECT_EQ(errorOf([&] { pair.drive([] { return false; }); }), c.error);
}

const std::string header4 = std::string("\x01\x00\x00\x07", 4);

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream0ReadError,
    ::testing::Values(
        ReadErrorCase{"LengthAboveBlockSize", be16(1001) + "\xC1", "Stream0ProtocolHandler: Read - invalid block size"},
        ReadErrorCase{"LengthBelowHeader", be16(2) + "\xC1", "Stream0ProtocolHandler: Read - invalid block size"},
        ReadErrorCase{"NextWithoutFirst", be16(5) + "\x41\x01z", "Stream0ProtocolHandler: Unexpected next block"},
        ReadErrorCase{"FirstWhileInProgress",
                      be16(3 + 4 + 5) + "\x81" + be32(20) + header4 + "a" + be16(3 + 4 + 5) + "\x81" + be32(20) +
                          header4 + "b",
                      "Stream0ProtocolHandler: Unexpected first block"},
        ReadErrorCase{"FirstWithoutSizeField", be16(5) + std::string("\x81\x01\x00", 3),
                      "Stream0ProtocolHandler: End of first block of message"},
        ReadErrorCase{"EmptyBody", be16(3 + 4) + "\xC1" + header4, "Stream0ProtocolHandler: Invalid message size"},
        ReadErrorCase{"NoPriorityByte", be16(3) + "\xC1", "Stream0ProtocolHandler: End of data frame header"},
        ReadErrorCase{"ShortDataHeader", be16(3 + 2) + std::string("\xC1\x01\x00", 3),
                      "Stream0ProtocolHandler: End of data frame header of the first block"},
        ReadErrorCase{"ShortKeepAlive", be16(3 + 3) + std::string("\xC2\x01\x01\x00", 4),
                      "Stream0ProtocolHandler: End of keepalive message"},
        ReadErrorCase{"MoreThanDeclared", be16(3 + 4 + 4 + 10) + "\x81" + be32(9) + header4 + "0123456789",
                      "Stream0ProtocolHandler: Message exceeds declared size"},
        ReadErrorCase{"LessThanDeclared",
                      be16(3 + 4 + 4 + 2) + "\x81" + be32(14) + header4 + "ab" + be16(3 + 1) + "\x41\x01",
                      "Stream0ProtocolHandler: Actual message size 2 differs from declared size 10"},
        ReadErrorCase{"DeclaredAboveTheCap", be16(3 + 4 + 4 + 2) + "\x81" + be32(5001) + header4 + "ab",
                      "Stream0ProtocolHandler: Message size exceeds limit 5000, msg size = 5001"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
