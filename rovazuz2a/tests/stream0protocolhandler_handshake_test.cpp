#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "plib/tests/perrortestutil.h"
#include "rovazuz2a/stream0protocolhandler.h"
#include "rovazuz2a/tests/stream0testlink.h"

namespace
{

std::string u32(uint32_t v)
{
    std::string s(4, '\0');
    stream0PutU32(s, 0, v);
    return s;
}

// The fields of a proposal of protocol 4 or 5, composed and scrambled as a client does.
struct Proposal
{
    uint8_t protocol = 4;
    uint8_t minProtocol = 3;
    uint32_t interval = 0;
    uint32_t timeout = 0;
    uint32_t block = 64000;
    uint32_t compression = 14;
    uint32_t sslChecksum = 0;
    bool mux = false;
    bool encryption = false;
    uint32_t seed = 0x12345678;

    // The bytes on the wire; state is where the scrambler stands afterwards.
    std::string compose(uint32_t& state, int flipByte = -1) const
    {
        std::string b(42, '\x5A');
        b[0] = char(protocol);
        stream0PutU32(b, 1, seed);
        b[5] = char(minProtocol);
        stream0PutU32(b, 6, interval);
        stream0PutU32(b, 10, timeout);
        stream0PutU32(b, 14, block);
        stream0PutU32(b, 18, compression);
        stream0PutU32(b, 22, sslChecksum);
        b[26] = mux ? 1 : 0;
        b[27] = encryption ? 1 : 0;
        stream0PutU32(b, 38, stream0CheckValue(reinterpret_cast<const uint8_t*>(b.data()), 38));
        state = seed;
        stream0Scramble(state, reinterpret_cast<uint8_t*>(b.data()) + 5, 37);
        if (flipByte >= 0)
            b[flipByte] = char(b[flipByte] ^ 0x10);
        return b;
    }
};

// The fields of an answer of protocol 4 or 5, composed and scrambled as a server does.
struct Answer
{
    uint8_t protocol = 4;
    uint32_t interval = 5000;
    uint32_t timeout = 30000;
    uint32_t block = 1000;
    uint32_t compression = 0;
    bool mux = false;

    std::string compose(uint32_t state, int flipByte = -1) const
    {
        std::string b(48, '\x33');
        b[0] = char(protocol);
        stream0PutU32(b, 1, interval);
        stream0PutU32(b, 5, timeout);
        stream0PutU32(b, 9, block);
        stream0PutU32(b, 13, compression);
        b[17] = mux ? 1 : 0;
        b[18] = 0;
        stream0PutU32(b, 44, stream0CheckValue(reinterpret_cast<const uint8_t*>(b.data()), 44));
        stream0Scramble(state, reinterpret_cast<uint8_t*>(b.data()) + 1, 47);
        if (flipByte >= 0)
            b[flipByte] = char(b[flipByte] ^ 0x01);
        return b;
    }
};

// Reads a client's proposal of protocol 4 or 5 and unscrambles it; state continues after it.
std::string readProposal(Stream0RawPeer& peer, uint32_t& state)
{
    std::string b = peer.read(42);
    if (b.size() != 42)
        return b;
    state = stream0GetU32(b, 1);
    stream0Scramble(state, reinterpret_cast<uint8_t*>(b.data()) + 5, 37);
    return b;
}

TEST(Stream0Handshake, Protocol3ProposalAndAnswerAreTheirPlainBytes)
{
    Stream0RawPair client(false);
    client.end->handler->setCompression(0);
    client.end->init();
    const std::string proposal = client.peer->read(42);
    const std::string expected = std::string("\x03\x03", 2) + u32(0) + u32(0) + u32(64000) + u32(0) + '\0' +
                                 std::string(23, '\0');
    EXPECT_EQ(proposal, expected);

    client.peer->write(std::string("\x03\x04", 2) + u32(5000) + u32(30000) + u32(1000) + u32(0) + '\0' +
                       std::string(23, '\0'));
    Stream0ProtocolHandlerBase& h = *client.end->handler;
    ASSERT_TRUE(client.drive([&] { return h.isConnected(); }));
    EXPECT_EQ(h.getProtocol(), 3);
    EXPECT_EQ(h.getBlockSize(), 1000u);
    EXPECT_EQ(h.getCompression(), 0u);
    EXPECT_EQ(h.getKeepAliveInterval(), 5000u);
    EXPECT_EQ(h.getKeepAliveTimeout(), 30000u);
    EXPECT_FALSE(h.isEncrypted());

    Stream0RawPair server(true);
    Stream0ProtocolHandlerBase& s = *server.end->handler;
    s.setKeepAlive(5000, 30000);
    ASSERT_TRUE(s.setFrameSize(30000));
    server.end->init();
    server.peer->write(std::string("\x03\x03", 2) + u32(1) + u32(2) + u32(64000) + u32(14) + '\x01' +
                       std::string(23, '\0'));
    ASSERT_TRUE(server.drive([&] { return s.isConnected(); }));
    EXPECT_EQ(server.peer->read(42), std::string("\x03\x03", 2) + u32(5000) + u32(30000) + u32(30000) + u32(14) +
                                         '\x01' + std::string(23, '\0'));
    EXPECT_TRUE(s.isMultiplexed());
    EXPECT_EQ(s.getKeepAliveInterval(), 5000u) << "the proposal's keep-alive values do not change the server";
}

struct ProposalCase
{
    const char* name;
    uint8_t protocol;
    bool askEncryption;
    uint8_t encryptionByte;
    uint32_t block;
};

class Stream0ProposalLayout : public ::testing::TestWithParam<ProposalCase>
{
};

TEST_P(Stream0ProposalLayout, FieldsAreCheckedAndScrambled)
{
    const ProposalCase& c = GetParam();
    Stream0RawPair pair(false);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    ASSERT_TRUE(h.setProtocol(c.protocol));
    h.setClientEncryption(c.askEncryption);
    pair.end->init();
    uint32_t state = 0;
    const std::string p = readProposal(*pair.peer, state);
    ASSERT_EQ(p.size(), 42u);
    EXPECT_EQ(p[0], char(c.protocol));
    EXPECT_EQ(stream0GetU32(p, 38), stream0CheckValue(reinterpret_cast<const uint8_t*>(p.data()), 38));
    EXPECT_EQ(p[5], 3);
    EXPECT_EQ(stream0GetU32(p, 6), 0u);
    EXPECT_EQ(stream0GetU32(p, 10), 0u);
    EXPECT_EQ(stream0GetU32(p, 14), c.block);
    EXPECT_EQ(stream0GetU32(p, 18), 14u);
    EXPECT_EQ(stream0GetU32(p, 22), 0u) << "a plain link binds no TLS session";
    EXPECT_EQ(p[26], 0);
    EXPECT_EQ(p[27], char(c.encryptionByte));

    Answer a;
    a.protocol = c.protocol;
    pair.peer->write(a.compose(state));
    ASSERT_TRUE(pair.drive([&] { return h.isConnected(); }));
    EXPECT_EQ(h.getBlockSize(), 1000u);
    EXPECT_EQ(h.getCompression(), 0u);
    EXPECT_EQ(h.getKeepAliveTimeout(), 30000u);
    EXPECT_EQ(h.getProtocol(), c.protocol);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0ProposalLayout,
                         ::testing::Values(ProposalCase{"Protocol4", 4, false, 0, 64000},
                                           ProposalCase{"Protocol4AsksForEncryption", 4, true, 1, 64000},
                                           ProposalCase{"Protocol5NeverAsks", 5, true, 0, 512000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream0Handshake, ServerAnswerOfProtocol4CarriesTheGrantAndTheModulus)
{
    Stream0RawPair pair(true);
    Stream0ProtocolHandlerBase& s = *pair.end->handler;
    const Stream0TestKey& key = Stream0TestKey::get();
    s.setServerEncryption(key.modulus, key.exponent);
    s.setKeepAlive(5000, 30000);
    pair.end->init();
    Proposal p;
    p.encryption = true;
    p.block = 40000;
    uint32_t state = 0;
    pair.peer->write(p.compose(state));
    ASSERT_TRUE(pair.drive([&] { return pair.end->socket.sent.size() == 48; }));
    std::string a = pair.peer->read(48);
    ASSERT_EQ(a.size(), 48u);
    stream0Scramble(state, reinterpret_cast<uint8_t*>(a.data()) + 1, 47);
    EXPECT_EQ(stream0GetU32(a, 44), stream0CheckValue(reinterpret_cast<const uint8_t*>(a.data()), 44));
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(stream0GetU32(a, 1), 5000u);
    EXPECT_EQ(stream0GetU32(a, 5), 30000u);
    EXPECT_EQ(stream0GetU32(a, 9), 40000u);
    EXPECT_EQ(stream0GetU32(a, 13), 14u);
    EXPECT_EQ(a[17], 0);
    EXPECT_EQ(a[18], 1);
    for (int w = 0; w < 5; ++w)
        EXPECT_EQ(stream0GetU32(a, 24 + 4 * w), key.modulus[w]) << "word " << w;
    EXPECT_FALSE(s.isConnected()) << "the key block is still to come";
}

struct RefusalCase
{
    const char* name;
    bool handlerIsServer;
    Proposal proposal; // sent to a server handler
    Answer answer;     // sent to a client handler
    int flipByte;
    const char* error;
    bool strictServer15 = false; // a strict server of compression 15 without grace
};

Proposal proposalWith(void (*change)(Proposal&))
{
    Proposal p;
    change(p);
    return p;
}

Answer answerWith(void (*change)(Answer&))
{
    Answer a;
    change(a);
    return a;
}

class Stream0Refusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(Stream0Refusal, FailsWithItsText)
{
    const RefusalCase& c = GetParam();
    Stream0RawPair pair(c.handlerIsServer);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    ASSERT_TRUE(h.setProtocol(4));
    if (c.strictServer15)
        h.setCompression(15);
    pair.end->init();
    if (c.strictServer15)
        h.setStrictEnforcement(0, 100000, 0);
    uint32_t state = 0;
    if (c.handlerIsServer) {
        pair.peer->write(c.proposal.compose(state, c.flipByte));
    } else {
        readProposal(*pair.peer, state);
        pair.peer->write(c.answer.compose(state, c.flipByte));
    }
    EXPECT_EQ(errorOf([&] { pair.drive([&] { return h.isConnected(); }); }), c.error);
    EXPECT_FALSE(h.isConnected());
}

const RefusalCase refusals[] = {
    {"ProposalProtocolAboveMaximum", true, proposalWith([](Proposal& p) { p.protocol = 6; }), {}, -1,
     "Server CommTCP0: client protocol is not supported"},
    {"ProposalProtocolBelowMinimum", true, proposalWith([](Proposal& p) { p.protocol = 2; }), {}, -1,
     "Server CommTCP0: client protocol is not supported"},
    {"ProposalBitFlipped", true, {}, {}, 20, "Server CommTCP0: checksum is invalid"},
    {"ProposalBoundToAnotherTLSSession", true, proposalWith([](Proposal& p) { p.sslChecksum = 0x0BADC0DE; }), {},
     -1, "Server CommTCP0: SSL checksum is invalid"},
    {"ProposalBlockZero", true, proposalWith([](Proposal& p) { p.block = 0; }), {}, -1,
     "Server CommTCP0: client BlockSize is invalid"},
    {"ProposalBlockAbove65535WithProtocol4", true, proposalWith([](Proposal& p) { p.block = 65536; }), {}, -1,
     "Server CommTCP0: client BlockSize is invalid"},
    {"ProposalBlockAboveLimitWithProtocol5", true,
     proposalWith([](Proposal& p) {
         p.protocol = 5;
         p.block = 2147483648u;
     }),
     {}, -1, "Server CommTCP0: client BlockSize is invalid"},
    {"ProposalBlockTooSmallForAHeader", true, proposalWith([](Proposal& p) { p.block = 19; }), {}, -1,
     "Server CommTCP0: client BlockSize is invalid"},
    {"ProposalCompression", true, proposalWith([](Proposal& p) { p.compression = 12; }), {}, -1,
     "Server CommTCP0: client CompressBitsSize is invalid"},
    {"StrictViolationWithoutGrace", true, {}, {}, -1, "Server CommTCP0: strict parameter enforcement", true},
    {"AnswerWithAnotherProtocol", false, {}, answerWith([](Answer& a) { a.protocol = 5; }), -1,
     "Client CommTCP0: server protocol is not supported"},
    {"AnswerBitFlipped", false, {}, {}, 10, "Client CommTCP0: checksum is invalid"},
    {"AnswerBlockZero", false, {}, answerWith([](Answer& a) { a.block = 0; }), -1,
     "Client CommTCP0: invalid _MaxBlockSize "},
    {"AnswerBlockAboveTheOffer", false, {}, answerWith([](Answer& a) { a.block = 64001; }), -1,
     "Client CommTCP0: invalid _MaxBlockSize "},
    {"AnswerBlockTooSmallForAHeader", false, {}, answerWith([](Answer& a) { a.block = 19; }), -1,
     "Client CommTCP0: invalid _MaxBlockSize "},
    {"AnswerCompression", false, {}, answerWith([](Answer& a) { a.compression = 13; }), -1,
     "Client CommTCP0: invalid CompressBitsSize"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Stream0Refusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

struct NegotiationCase
{
    const char* name;
    uint8_t clientProtocol;
    uint32_t clientCompression;
    bool clientEncryption;
    uint8_t serverMinimum;
    uint32_t serverCompression;
    uint32_t serverFrame;
    bool serverEncryption;
    uint8_t protocol;
    uint32_t block;
    uint32_t compression;
    bool encrypted;
    const char* error;
};

class Stream0Negotiation : public ::testing::TestWithParam<NegotiationCase>
{
};

// Both ends agree on the values, and messages then travel both ways.
TEST_P(Stream0Negotiation, BothEndsAgreeAndCarryMessages)
{
    const NegotiationCase& c = GetParam();
    Stream0TestPair pair;
    Stream0ProtocolHandlerBase& cli = *pair.client->handler;
    Stream0ProtocolHandlerBase& srv = *pair.server->handler;
    ASSERT_TRUE(cli.setProtocol(c.clientProtocol));
    ASSERT_TRUE(cli.setCompression(c.clientCompression));
    cli.setClientEncryption(c.clientEncryption);
    ASSERT_TRUE(srv.setMinimumProtocol(c.serverMinimum));
    ASSERT_TRUE(srv.setCompression(c.serverCompression));
    ASSERT_TRUE(srv.setFrameSize(c.serverFrame));
    if (c.serverEncryption)
        srv.setServerEncryption(Stream0TestKey::get().modulus, Stream0TestKey::get().exponent);
    srv.setKeepAlive(7000, 40000);
    if (c.error) {
        EXPECT_EQ(errorOf([&] { pair.connect(); }), c.error);
        return;
    }
    ASSERT_TRUE(pair.connect());
    for (Stream0ProtocolHandlerBase* h : {&cli, &srv}) {
        EXPECT_EQ(h->getProtocol(), c.protocol);
        EXPECT_EQ(h->getBlockSize(), c.block);
        EXPECT_EQ(h->getCompression(), c.compression);
        EXPECT_EQ(h->isEncrypted(), c.encrypted);
        EXPECT_EQ(h->getKeepAliveInterval(), 7000u);
        EXPECT_EQ(h->getKeepAliveTimeout(), 40000u);
    }
    const std::string up = stream0Body(100000, 1), down = stream0Body(3000, 2);
    _CommMsg m1 = stream0Msg(5, 20, up), m2 = stream0Msg(9, 21, down);
    cli._writeMsg(0, 0, m1);
    srv._writeMsg(0, 0, m2);
    ASSERT_TRUE(stream0Drive({pair.client.get(), pair.server.get()}, [&] {
        return pair.server->record.messages.size() == 1 && pair.client->record.messages.size() == 1;
    }));
    EXPECT_EQ(pair.server->record.messages[0].body, up);
    EXPECT_EQ(pair.server->record.messages[0].type, 20);
    EXPECT_EQ(pair.client->record.messages[0].body, down);
    EXPECT_EQ(pair.client->record.messages[0].priority, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stream0Negotiation,
    ::testing::Values(
        NegotiationCase{"Protocol3", 3, 14, false, 3, 14, 64000, false, 3, 64000, 14, false, nullptr},
        NegotiationCase{"Protocol4Encrypted", 4, 14, true, 3, 14, 64000, true, 4, 64000, 14, true, nullptr},
        NegotiationCase{"Protocol4EncryptionNotGranted", 4, 15, true, 3, 15, 64000, false, 4, 64000, 15, false,
                        nullptr},
        NegotiationCase{"Protocol5LargeBlocksNoEncryption", 5, 14, true, 3, 14, 64000, true, 5, 512000, 14, false,
                        nullptr},
        NegotiationCase{"CompressionOffMeansPlainStream", 4, 0, true, 3, 14, 64000, true, 4, 64000, 0, false,
                        nullptr},
        NegotiationCase{"ServerCompressionWins", 4, 14, false, 3, 15, 64000, false, 4, 64000, 15, false, nullptr},
        NegotiationCase{"ServerTakesTheSmallerBlock", 4, 14, false, 3, 14, 30000, false, 4, 30000, 14, false,
                        nullptr},
        NegotiationCase{"NoDowngradeBelowTheServersMinimum", 3, 14, false, 4, 14, 64000, false, 0, 0, 0, false,
                        "Server CommTCP0: client protocol is not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stream0Handshake, AWrongPrivateExponentStopsTheKeyExchange)
{
    Stream0TestPair pair;
    Stream0ProtocolHandlerBase& cli = *pair.client->handler;
    Stream0ProtocolHandlerBase& srv = *pair.server->handler;
    ASSERT_TRUE(cli.setProtocol(4));
    cli.setClientEncryption(true);
    uint32_t exponent[5];
    std::memcpy(exponent, Stream0TestKey::get().exponent, sizeof(exponent));
    exponent[0] ^= 2;
    srv.setServerEncryption(Stream0TestKey::get().modulus, exponent);
    EXPECT_EQ(errorOf([&] { pair.connect(); }), "Server CommTCP0: encryption is invalid");
    EXPECT_FALSE(cli.isConnected());
}

TEST(Stream0Handshake, InitTwiceIsRefusedAndUninitAllowsTheNextConnection)
{
    Stream0RawPair pair(true);
    Stream0ProtocolHandlerBase& h = *pair.end->handler;
    pair.end->init();
    EXPECT_EQ(errorOf([&] { h.init(true); }), "Initialized");
    h.uninit();
    EXPECT_FALSE(h.isInitialized());
    EXPECT_EQ(errorOf([&] { h.asyncReadOk(); }), "Not initialized");
    EXPECT_EQ(errorOf([&] { h.init(true); }), "");
}

struct TLSCase
{
    const char* name;
    uint8_t protocol;
    bool encryption;
};

class Stream0OverTLS : public ::testing::TestWithParam<TLSCase>
{
};

TEST_P(Stream0OverTLS, HandshakeFollowsTheTLSHandshakeAndMessagesFlow)
{
    const TLSCase& c = GetParam();
    Stream0TestPair pair(true);
    Stream0ProtocolHandlerBase& cli = *pair.client->handler;
    Stream0ProtocolHandlerBase& srv = *pair.server->handler;
    ASSERT_TRUE(cli.setProtocol(c.protocol));
    cli.setClientEncryption(c.encryption);
    srv.setServerEncryption(Stream0TestKey::get().modulus, Stream0TestKey::get().exponent);
    pair.init();
    EXPECT_FALSE(cli.isConnected());
    ASSERT_FALSE(pair.client->socket.sent.empty());
    EXPECT_EQ(pair.client->socket.sent[0], '\x16') << "only the TLS client hello goes out before the TLS handshake";
    bool up = false;
    ASSERT_EQ(errorOf([&] {
                  up = stream0Drive({pair.client.get(), pair.server.get()},
                                    [&] { return pair.client->started && pair.server->started; });
              }),
              "");
    ASSERT_TRUE(up);
    EXPECT_EQ(cli.isEncrypted(), c.encryption);
    EXPECT_EQ(srv.getProtocol(), c.protocol);
    const std::string body = stream0Body(200000, 9);
    _CommMsg m = stream0Msg(7, 30, body);
    srv._writeMsg(0, 0, m);
    ASSERT_TRUE(stream0Drive({pair.client.get(), pair.server.get()},
                             [&] { return pair.client->record.messages.size() == 1; }));
    EXPECT_EQ(pair.client->record.messages[0].body, body);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream0OverTLS,
                         ::testing::Values(TLSCase{"Protocol3", 3, false}, TLSCase{"Protocol4Encrypted", 4, true},
                                           TLSCase{"Protocol5", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
