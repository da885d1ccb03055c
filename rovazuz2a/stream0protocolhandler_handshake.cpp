// The handshake: proposal, answer and the stream-encryption key exchange.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plib/perror.h"
#include "plib/ptime.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commpikestream.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/stream0protocolhandler.h"

namespace
{
const char* yesNo(bool b)
{
    return b ? "yes" : "no";
}

const char* encryptedText(bool b)
{
    return b ? "e" : "ne";
}

uint8_t randomByte()
{
    return uint8_t(rand() & 0xFF);
}

uint32_t randomWord()
{
    uint32_t word;
    CommSSL::randomBytes(reinterpret_cast<uint8_t*>(&word), sizeof(word));
    return word;
}

// Sizes of the handshake messages.
constexpr size_t proposalSize = 42;
constexpr size_t answerSize3 = 42;
constexpr size_t answerSize = 48;
constexpr size_t answerComposed = 52;

// The values that proposal and answer both carry, and where each message keeps them.
struct HandshakeValues
{
    uint32_t keepAliveInterval;
    uint32_t keepAliveTimeout;
    uint32_t blockSize;
    uint32_t compression;
    bool mux;
};

struct HandshakeLayout
{
    size_t keepAliveInterval;
    size_t keepAliveTimeout;
    size_t blockSize;
    size_t compression;
    size_t mux;
};

// Protocol 3 proposes and answers with one layout, in the clear: the protocol, the minimum
// protocol, the values, zeros up to its size.
constexpr HandshakeLayout plainLayout = {2, 6, 10, 14, 18};
constexpr HandshakeLayout proposalLayout = {6, 10, 14, 18, 26};
constexpr HandshakeLayout answerLayout = {1, 5, 9, 13, 17};

void composeValues(uint8_t* b, const HandshakeLayout& at, const HandshakeValues& v)
{
    write_u32_be(b + at.keepAliveInterval, v.keepAliveInterval);
    write_u32_be(b + at.keepAliveTimeout, v.keepAliveTimeout);
    write_u32_be(b + at.blockSize, v.blockSize);
    write_u32_be(b + at.compression, v.compression);
    b[at.mux] = v.mux ? 1 : 0;
}

HandshakeValues parseValues(const uint8_t* b, const HandshakeLayout& at)
{
    return {read_u32_be(b + at.keepAliveInterval), read_u32_be(b + at.keepAliveTimeout), read_u32_be(b + at.blockSize),
            read_u32_be(b + at.compression), b[at.mux] != 0};
}

void composePlain(uint8_t* b, size_t size, uint8_t minProtocol, const HandshakeValues& v)
{
    memset(b, 0, size);
    b[0] = 3;
    b[1] = minProtocol;
    composeValues(b, plainLayout, v);
}
} // namespace

uint32_t Stream0ProtocolHandlerBase::checkValue(const uint8_t* bytes, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i + 1 < n; i += 2) {
        v ^= uint32_t(bytes[i]) + 256u * bytes[i + 1];
        v = (v >> 16) | (v << 16);
    }
    return v;
}

uint8_t Stream0ProtocolHandlerBase::nextScramblerByte(uint32_t& state)
{
    state = state * scramblerMultiplier + scramblerIncrement;
    return uint8_t(state ^ (state >> 8));
}

void Stream0ProtocolHandlerBase::_scramble(uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= nextScramblerByte(scrambler);
}

void Stream0ProtocolHandlerBase::_scramblerBytes(uint8_t* out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = nextScramblerByte(scrambler);
}

bool Stream0ProtocolHandlerBase::_validCompression(uint32_t value)
{
    return value == 0 || value == 14 || value == 15;
}

bool Stream0ProtocolHandlerBase::_validBlockSize(uint32_t size, uint32_t limit) const
{
    const uint32_t protocolLimit = protocol == 5 ? maximumLargeBlockSize : 65535;
    return size >= minimumBlockSize && size <= protocolLimit && size <= limit;
}

void Stream0ProtocolHandlerBase::_setProtocol(uint8_t protocol_)
{
    protocol = protocol_;
    blockSize = protocol == 5 ? largeFrameSize : frameSize;
    headerSize = protocol == 5 ? 5 : 3;
}

void Stream0ProtocolHandlerBase::_initNegotiation()
{
    _setProtocol(configuredProtocol);
    offeredBlockSize = blockSize;
    compression = configuredCompression;
    muxEnabled = muxConfigured;
    const uint32_t now = getSystemTicksMs();
    scrambler = ((uint32_t(rand()) << 16) | uint32_t(rand())) ^ scrambler ^ initTime ^ now;
    scrambler ^= uint32_t(getpid());
    encryption = (serverRole ? serverEncryption : clientEncryption) && compression != 0 && protocol == 4;
}

[[noreturn]] void Stream0ProtocolHandlerBase::_invalidState() const
{
    throw PInternalError(serverRole ? "Server CommTCP0: invalid handshake state"
                                    : "Client CommTCP0: invalid handshake state");
}

void Stream0ProtocolHandlerBase::_startHandshake()
{
    handshakeState = 1;
    if (serverRole) {
        _handshakeIo(false, proposalSize);
    } else {
        _composeProposal();
        _handshakeIo(true, proposalSize);
    }
}

void Stream0ProtocolHandlerBase::_handshakeIo(bool write, size_t n)
{
    const size_t done = write ? complete.write(handshakeBuf, n) : complete.read(handshakeBuf, n);
    if (done == 0)
        return;
    (write ? bytesSent : bytesReceived) += uint32_t(done);
    _handshakeCompleted(write);
}

void Stream0ProtocolHandlerBase::_handshakeCompleted(bool write)
{
    if (write)
        _noteWrite();
    else
        _noteRead();
    if (serverRole)
        _serverStep(write);
    else
        _clientStep(write);
}

void Stream0ProtocolHandlerBase::_clientStep(bool write)
{
    uint8_t scr[CommPikeStream::confirmationSize];
    switch (handshakeState * 2 + (write ? 1 : 0)) {
    case 1 * 2 + 1: // proposal sent
        handshakeState = 2;
        _handshakeIo(false, protocol == 3 ? answerSize3 : answerSize);
        return;
    case 2 * 2: // answer
        // A server may only answer with the protocol proposed: the message sizes and the block
        // header already follow it.
        if (handshakeBuf[0] < minProtocol || handshakeBuf[0] > maximumProtocolSupported ||
            handshakeBuf[0] != protocol)
            throw PInternalError("Client CommTCP0: server protocol is not supported");
        handshakeState = 3;
        _parseAnswer();
        if (!encryption) {
            if (compression != 0)
                _startCompression();
            _setConnected();
            return;
        }
        _composeKeyBlock();
        _handshakeIo(true, CommPikeStream::keyBlockSize);
        return;
    case 3 * 2 + 1: // key block sent
        if (protocol == 3)
            _invalidState();
        handshakeState = 4;
        _handshakeIo(false, CommPikeStream::confirmationSize);
        return;
    case 4 * 2: // key confirmation
        if (protocol == 3)
            _invalidState();
        handshakeState = 5;
        _scramblerBytes(scr, sizeof(scr));
        cipher->checkConfirmation(handshakeBuf, scr);
        if (compression == 0)
            _invalidState();
        _startCompression();
        _setConnected();
        return;
    default:
        _invalidState();
    }
}

void Stream0ProtocolHandlerBase::_serverStep(bool write)
{
    uint8_t scr[CommPikeStream::keyBlockSize];
    switch (handshakeState * 2 + (write ? 1 : 0)) {
    case 1 * 2: // proposal
        if (handshakeBuf[0] < minProtocol || handshakeBuf[0] > maximumProtocolSupported)
            throw PInternalError("Server CommTCP0: client protocol is not supported");
        _setProtocol(handshakeBuf[0]);
        _parseProposal();
        _composeAnswer();
        handshakeState = 2;
        _handshakeIo(true, protocol == 3 ? answerSize3 : answerSize);
        return;
    case 2 * 2 + 1: // answer sent
        if (protocol == 3 || !encryption) {
            if (compression != 0)
                _startCompression();
            _setConnected();
            return;
        }
        handshakeState = 3;
        _handshakeIo(false, CommPikeStream::keyBlockSize);
        return;
    case 3 * 2: // key block
        if (protocol == 3)
            _invalidState();
        _scramblerBytes(scr, CommPikeStream::keyBlockSize);
        cipher = CommPikeStream::acceptKeyBlock(handshakeBuf, ownKeyPart ^ peerKeyPart, serverModulus,
                                                serverExponent, scr);
        _scramblerBytes(scr, CommPikeStream::confirmationSize);
        cipher->composeConfirmation(handshakeBuf, scr);
        handshakeState = 4;
        _handshakeIo(true, CommPikeStream::confirmationSize);
        return;
    case 4 * 2 + 1: // key confirmation sent
        if (protocol == 3)
            _invalidState();
        handshakeState = 5;
        if (compression == 0)
            _invalidState();
        _startCompression();
        _setConnected();
        return;
    default:
        _invalidState();
    }
}

void Stream0ProtocolHandlerBase::_composeProposal()
{
    uint8_t* b = handshakeBuf;
    const HandshakeValues own = {keepAliveInterval, keepAliveTimeout, blockSize, compression, muxEnabled};
    if (protocol == 3) {
        composePlain(b, proposalSize, minProtocol, own);
        return;
    }
    for (size_t i = 0; i < proposalSize; ++i)
        b[i] = randomByte();
    b[0] = protocol;
    write_u32_be(b + 1, scrambler);
    b[5] = minProtocol;
    composeValues(b, proposalLayout, own);
    write_u32_be(b + 22, sslChecksum);
    b[27] = encryption ? 1 : 0;
    if (encryption) {
        ownKeyPart = randomWord();
        write_u32_be(b + 28, ownKeyPart);
    }
    write_u32_be(b + 38, checkValue(b, 38));
    _scramble(b + 5, proposalSize - 5);
}

void Stream0ProtocolHandlerBase::_parseProposal()
{
    uint8_t* b = handshakeBuf;
    HandshakeValues proposed;
    bool proposedEncryption = false;
    if (protocol == 3) {
        peerMinProtocol = b[1];
        proposed = parseValues(b, plainLayout);
        muxEnabled = proposed.mux;
        encryption = false;
        _log(" client proposal: protocol %u, min protocol %u, BlockSize %d, Compression %d, keepAlives - %d(%d), "
             "muxEnabled = %s",
             protocol, peerMinProtocol, int(proposed.blockSize), int(proposed.compression),
             int(proposed.keepAliveInterval), int(proposed.keepAliveTimeout), yesNo(muxEnabled));
    } else {
        scrambler = read_u32_be(b + 1);
        _scramble(b + 5, proposalSize - 5);
        if (checkValue(b, 38) != read_u32_be(b + 38))
            throw PInternalError("Server CommTCP0: checksum is invalid");
        if (read_u32_be(b + 22) != sslChecksum)
            throw PInternalError("Server CommTCP0: SSL checksum is invalid");
        peerMinProtocol = b[5];
        proposed = parseValues(b, proposalLayout);
        muxEnabled = proposed.mux;
        proposedEncryption = b[27] != 0;
        _log(" client proposal: protocol %u(%s), min protocol %u, BlockSize %d, Compression %d, keepAlives - "
             "%d(%d), muxEnabled = %s",
             protocol, encryptedText(proposedEncryption), peerMinProtocol, int(proposed.blockSize),
             int(proposed.compression), int(proposed.keepAliveInterval), int(proposed.keepAliveTimeout),
             yesNo(muxEnabled));
    }
    // Too small a block could not hold a block header with a data header or a keep-alive.
    if (!_validBlockSize(proposed.blockSize, UINT32_MAX))
        throw PInternalError("Server CommTCP0: client BlockSize is invalid");
    blockSize = std::min(blockSize, proposed.blockSize);
    if (!_validCompression(proposed.compression))
        throw PInternalError("Server CommTCP0: client CompressBitsSize is invalid");
    if (protocol != 3 && strictFlag)
        _enforceStrict(proposed.blockSize, proposed.compression, proposedEncryption);
    if (proposed.compression == 0)
        compression = 0;
    if (protocol != 3) {
        encryption = proposedEncryption && serverEncryption && compression != 0;
        if (encryption)
            peerKeyPart = read_u32_be(b + 28);
    }
}

void Stream0ProtocolHandlerBase::_enforceStrict(uint32_t proposedBlock, uint32_t proposedCompression,
                                               bool proposedEncryption)
{
    bool violation = false;
    if (proposedEncryption != serverEncryption) {
        _log("Server CommTCP0: strict parameter enforcement: clientEncryption (%s) != server encryption (%s)",
             proposedEncryption ? "true" : "false", serverEncryption ? "true" : "false");
        violation = true;
    }
    if (proposedBlock < strictMinBlock) {
        _log("Server CommTCP0: strict parameter enforcement: client block (%d) < min block (%d)", int(proposedBlock),
             int(strictMinBlock));
        violation = true;
    }
    if (proposedBlock > strictMaxBlock) {
        _log("Server CommTCP0: strict parameter enforcement: client block (%d) > max block (%d)", int(proposedBlock),
             int(strictMaxBlock));
        violation = true;
    }
    if (proposedCompression != compression) {
        _log("Server CommTCP0: strict parameter enforcement: client compress (%d) != server compress (%d)",
             int(proposedCompression), int(compression));
        violation = true;
    }
    if (!violation)
        return;
    if (strictGrace == 0)
        throw PInternalError("Server CommTCP0: strict parameter enforcement");
    protectionLimit = uint32_t(rand()) % strictGrace + 2;
}

void Stream0ProtocolHandlerBase::_composeAnswer()
{
    uint8_t* b = handshakeBuf;
    const HandshakeValues own = {keepAliveInterval, keepAliveTimeout, blockSize, compression, muxEnabled};
    if (protocol == 3) {
        composePlain(b, answerSize3, minProtocol, own);
        return;
    }
    for (size_t i = 0; i < answerComposed; ++i)
        b[i] = randomByte();
    b[0] = protocol;
    composeValues(b, answerLayout, own);
    b[18] = encryption ? 1 : 0;
    if (encryption) {
        ownKeyPart = randomWord();
        write_u32_be(b + 20, ownKeyPart);
        for (int i = 0; i < 5; ++i)
            write_u32_be(b + 24 + 4 * i, serverModulus[i]);
    }
    write_u32_be(b + 44, checkValue(b, 44));
    _scramble(b + 1, answerSize - 1);
}

void Stream0ProtocolHandlerBase::_parseAnswer()
{
    uint8_t* b = handshakeBuf;
    HandshakeValues answered;
    bool granted = false;
    if (protocol == 3) {
        answered = parseValues(b, plainLayout);
    } else {
        _scramble(b + 1, answerSize - 1);
        if (checkValue(b, 44) != read_u32_be(b + 44))
            throw PInternalError("Client CommTCP0: checksum is invalid");
        answered = parseValues(b, answerLayout);
        granted = b[18] != 0;
    }
    // The server may only lower the block size offered; the buffers were sized by the offer.
    if (!_validBlockSize(answered.blockSize, offeredBlockSize))
        throw PInternalError("Client CommTCP0: invalid _MaxBlockSize ");
    if (!_validCompression(answered.compression))
        throw PInternalError("Client CommTCP0: invalid CompressBitsSize");
    keepAliveInterval = answered.keepAliveInterval;
    keepAliveTimeout = answered.keepAliveTimeout;
    blockSize = answered.blockSize;
    compression = answered.compression;
    muxEnabled = answered.mux;
    encryption = granted;
    if (encryption) {
        peerKeyPart = read_u32_be(b + 20);
        for (int i = 0; i < 5; ++i)
            peerModulus[i] = read_u32_be(b + 24 + 4 * i);
    }
}

void Stream0ProtocolHandlerBase::_composeKeyBlock()
{
    uint8_t scr[CommPikeStream::keyBlockSize];
    _scramblerBytes(scr, sizeof(scr));
    cipher = CommPikeStream::composeKeyBlock(handshakeBuf, ownKeyPart ^ peerKeyPart, peerModulus, scr);
}

void Stream0ProtocolHandlerBase::_startCompression()
{
    if (encryption)
        compressed.setStreamEncryption(cipher.get());
    compressed.startCompression(compression == 15 ? 1 : compression == 14 ? 2 : 0, blockSize, true);
}

void Stream0ProtocolHandlerBase::_setConnected()
{
    _log(" client connected (%s): protocol %u(%s), BlockSize %d, Compression %d, keepAlives - %d(%d), muxEnabled = %s",
         serverRole ? "server" : "client", protocol, encryptedText(encryption), int(blockSize), int(compression),
         int(keepAliveInterval), int(keepAliveTimeout), yesNo(muxEnabled));
    connected = true;
    readPhase = 0;
    if (!readBuf || readBufSize < blockSize) {
        readBuf = std::make_unique<uint8_t[]>(blockSize);
        readBufSize = blockSize;
    }
}
