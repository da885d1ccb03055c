#include "rovazuz2a/commsslbiocommunicator.h"

#include <climits>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <openssl/bio.h>
#include <openssl/err.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commssl.h"
#include "rovazuz2a/commsslclient.h"

// Shared by the communicator and its BIO; owned by the communicator.
struct _CommSSLBIOCommunicator::BIOState
{
    explicit BIOState(_CommVirtualCommunicator* link) : underlying(link) {}

    _CommVirtualCommunicator* underlying;
    uint32_t readChecksum = 0;
    uint32_t writeChecksum = 0;
    bool checksumOn = false;
    const void* outstandingWrite = nullptr;
    int outstandingWriteLength = 0;
    const void* outstandingRead = nullptr;
    int outstandingReadLength = 0;
    // The records of one application write are gathered here and leave in one transport write, so
    // no record waits for the peer's acknowledgement of the one before.
    bool gathering = false;
    std::vector<uint8_t> gathered;
    size_t gatheredSent = 0;
    // Misuse met inside the library's call; raised again once the call has returned.
    std::exception_ptr misuse;
};

namespace {

using BIOState = _CommSSLBIOCommunicator::BIOState;

const int bioType = 0x400 + 99; // a source/sink BIO
const int setStateCommand = 106;

void addToChecksum(uint32_t& v, const uint8_t* p, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        uint32_t x = v ^ uint32_t(int32_t(int8_t(p[k])));
        v = (x << 8) | (x >> 24);
    }
}

// One direction of the BIO: the library hands out or asks for encrypted bytes.
struct Direction
{
    bool write;
    const char* asyncText;
    const char* incompleteText;
    int retryFlag;
};
const Direction writing = {true, "Exception in _CommSSLBIOCommunicator::asyncWriteOk(): %s",
                           "Exception in _CommSSLBIOCommunicator::writeIncomplete(): %s", BIO_FLAGS_WRITE};
const Direction reading = {false, "Exception in _CommSSLBIOCommunicator::asyncReadOk(): %s",
                           "Exception in _CommSSLBIOCommunicator::readIncomplete(): %s", BIO_FLAGS_READ};

int transfer(BIO* b, char* buf, int len, const Direction& d)
{
    if (!buf)
        return 0;
    BIO_clear_retry_flags(b);
    BIOState* st = static_cast<BIOState*>(BIO_get_data(b));
    if (!st || len <= 0)
        return 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(buf);
    if (d.write && st->gathering) {
        st->gathered.insert(st->gathered.end(), bytes, bytes + len);
        if (st->checksumOn)
            addToChecksum(st->writeChecksum, bytes, size_t(len));
        return len;
    }
    if (d.write && !st->gathered.empty()) {
        // The gathered records are still leaving: this write waits for them.
        BIO_set_flags(b, d.retryFlag | BIO_FLAGS_SHOULD_RETRY);
        return -1;
    }
    const void*& outstanding = d.write ? st->outstandingWrite : st->outstandingRead;
    int& outstandingLength = d.write ? st->outstandingWriteLength : st->outstandingReadLength;
    size_t count = 0;
    bool retried = outstanding != nullptr;
    try {
        if (retried) {
            // The library must retry with the buffer the transport is still working on.
            PASSERT(outstanding == buf && outstandingLength == len);
            _CommCompletion done = d.write ? st->underlying->asyncWriteOk() : st->underlying->asyncReadOk();
            PASSERT((d.write ? done.first : done.second) == 0);
            count = d.write ? done.second : done.first;
        } else {
            count = d.write ? st->underlying->writeIncomplete(bytes, size_t(len))
                            : st->underlying->readIncomplete(bytes, size_t(len));
        }
    } catch (const PAssert&) {
        st->misuse = std::current_exception();
        return -1;
    } catch (const PError& e) {
        PLog(retried ? d.asyncText : d.incompleteText, e.message());
        return -1;
    }
    if (count > 0) {
        if (st->checksumOn)
            addToChecksum(d.write ? st->writeChecksum : st->readChecksum, bytes, count);
        outstanding = nullptr;
        outstandingLength = 0;
        return int(count);
    }
    outstanding = buf;
    outstandingLength = len;
    BIO_set_flags(b, d.retryFlag | BIO_FLAGS_SHOULD_RETRY);
    return -1;
}

int bioWrite(BIO* b, const char* buf, int len)
{
    return transfer(b, const_cast<char*>(buf), len, writing);
}

int bioRead(BIO* b, char* buf, int len)
{
    return transfer(b, buf, len, reading);
}

int bioPuts(BIO* b, const char* text)
{
    return bioWrite(b, text, int(strlen(text)));
}

long bioCtrl(BIO* b, int cmd, long num, void* ptr)
{
    switch (cmd) {
    case BIO_CTRL_GET_CLOSE:
        return BIO_get_shutdown(b);
    case BIO_CTRL_SET_CLOSE:
        BIO_set_shutdown(b, int(num));
        return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    case setStateCommand:
        // Set once, by the communicator that owns the state; anything else is refused.
        if (BIO_get_data(b) || num != 0 || !ptr)
            return 0;
        BIO_set_data(b, ptr);
        BIO_set_init(b, 1);
        return 1;
    default:
        return 0;
    }
}

int bioCreate(BIO* b)
{
    BIO_set_init(b, 0);
    BIO_set_data(b, nullptr);
    BIO_clear_flags(b, INT_MAX);
    return 1;
}

int bioDestroy(BIO* b)
{
    if (!b)
        return 0;
    if (BIO_get_shutdown(b)) {
        BIO_set_init(b, 0);
        BIO_clear_flags(b, INT_MAX);
    }
    return 1;
}

// Made once for the process and kept: every connection's BIO refers to it.
BIO_METHOD* bioMethod()
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(bioType, "RovaZuz");
        COMMSSL_CHECK(m, "_CommSSLBIOCommunicator: BIO_meth_new failed");
        BIO_meth_set_write(m, bioWrite);
        BIO_meth_set_read(m, bioRead);
        BIO_meth_set_puts(m, bioPuts);
        BIO_meth_set_ctrl(m, bioCtrl);
        BIO_meth_set_create(m, bioCreate);
        BIO_meth_set_destroy(m, bioDestroy);
        return m;
    }();
    return method;
}

int clampLength(size_t n)
{
    return n > size_t(INT_MAX) ? INT_MAX : int(n);
}

} // namespace

_CommSSLBIOCommunicator::_CommSSLBIOCommunicator()
    : client(nullptr), server(nullptr), underlying(nullptr), serverRole(false), done(0), handshakePending(0),
      ssl(nullptr)
{
}

_CommSSLBIOCommunicator::~_CommSSLBIOCommunicator()
{
    close();
}

void _CommSSLBIOCommunicator::init(_CommSSLClient* client_, _CommSSLServerHolder* server_,
                                   _CommVirtualCommunicator* underlying_)
{
    if (client_) {
        PASSERT(!client);
        client = client_;
    }
    if (server_) {
        PASSERT(!server);
        server = server_;
    }
    if (underlying_) {
        PASSERT(!underlying);
        underlying = underlying_;
    }
}

void _CommSSLBIOCommunicator::start(bool serverRole_, const char* host)
{
    close();
    PASSERT(underlying);
    SSL_CTX* ctx;
    if (serverRole_) {
        PASSERT(server && server->context);
        ctx = server->context;
    } else {
        PASSERT(client && client->context());
        ctx = client->context();
    }
    serverRole = serverRole_;
    peerHost.assign(host ? host : "");
    ssl = SSL_new(ctx);
    COMMSSL_CHECK(ssl, "_CommSSLBIOCommunicator: SSL_new failed");
    state.reset(new BIOState(underlying));
    BIO* bio = BIO_new(bioMethod());
    COMMSSL_CHECK(bio, "_CommSSLBIOCommunicator: BIO_new failed");
    PASSERT(BIO_ctrl(bio, setStateCommand, 0, state.get()) == 1);
    SSL_set_bio(ssl, bio, bio);
}

void _CommSSLBIOCommunicator::close()
{
    if (ssl) {
        SSL_free(ssl);
        ssl = nullptr;
    }
    state.reset();
    storedRead = Stored();
    storedWrite = Stored();
    done = 0;
    handshakePending = 0;
}

// One step of the library's call: misuse inside the BIO is raised here, other failures as the
// library's error.
size_t _CommSSLBIOCommunicator::ioResult(int result, Stored& stored)
{
    if (state->misuse)
        std::rethrow_exception(std::exchange(state->misuse, nullptr));
    if (result > 0)
        return size_t(result);
    int code = SSL_get_error(ssl, result);
    if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE)
        CommSSL::throwLastError("_CommSSLBIOCommunicator: TLS connection failed");
    stored.code = code;
    return 0;
}

bool _CommSSLBIOCommunicator::handshake()
{
    PASSERT(!done && ssl);
    int result;
    if (serverRole) {
        result = SSL_accept(ssl);
    } else {
        if (!client->sniHost.isEmpty())
            SSL_set_tlsext_host_name(ssl, client->sniHost.c_str());
        result = SSL_connect(ssl);
    }
    Stored step;
    if (result < 1 && ioResult(result, step) == 0) {
        handshakePending = step.code;
        return false;
    }
    state->checksumOn = false;
    handshakePending = 0;
    if (!serverRole)
        client->checkServerCertificate(ssl, peerHost.c_str());
    done = 1;
    return true;
}

bool _CommSSLBIOCommunicator::handshakeWithChecksum(uint32_t& checksum)
{
    PASSERT(ssl);
    if (!done) {
        state->checksumOn = true;
        if (!handshake())
            return false;
    }
    checksum = serverRole ? state->readChecksum : state->writeChecksum;
    return true;
}

// An application request: tried at once when the handshake allows, else stored for a completion.
size_t _CommSSLBIOCommunicator::request(Stored& stored, bool write, void* buffer, size_t n)
{
    PASSERT(ssl && n > 0);
    PASSERT(!stored.buffer && stored.code == 0);
    stored.buffer = buffer;
    stored.length = n;
    if (done || (handshakePending == 0 && handshake()))
        return retry(stored, write);
    return 0;
}

size_t _CommSSLBIOCommunicator::writeIncomplete(const uint8_t* data, size_t n)
{
    return request(storedWrite, true, const_cast<uint8_t*>(data), n);
}

size_t _CommSSLBIOCommunicator::readIncomplete(uint8_t* buffer, size_t n)
{
    return request(storedRead, false, buffer, n);
}

// The library requires a retried request to pass the same buffer and length.
size_t _CommSSLBIOCommunicator::retry(Stored& stored, bool write)
{
    if (!stored.buffer)
        return 0;
    if (write && stored.written != 0)
        return _sendGathered(true) ? std::exchange(stored, Stored()).written : 0;
    stored.code = 0;
    int length = clampLength(stored.length);
    int result;
    if (write) {
        state->gathering = done && !state->outstandingWrite;
        result = SSL_write(ssl, stored.buffer, length);
        state->gathering = false;
    } else {
        result = SSL_read(ssl, stored.buffer, length);
    }
    size_t count = ioResult(result, stored);
    if (count && write && !state->gathered.empty()) {
        stored.written = count;
        if (!_sendGathered(false)) {
            stored.code = SSL_ERROR_WANT_WRITE;
            return 0;
        }
    }
    if (count)
        stored = Stored();
    return count;
}

// Hands the gathered records to the transport; false while part of them waits for its event.
// resumed: the transport's write event has come.
bool _CommSSLBIOCommunicator::_sendGathered(bool resumed)
{
    BIOState& st = *state;
    try {
        if (resumed) {
            const _CommCompletion event = underlying->asyncWriteOk();
            PASSERT(event.first == 0 && event.second <= st.gathered.size() - st.gatheredSent);
            if (event.second == 0)
                return false;
            st.gatheredSent += event.second;
        }
        while (st.gatheredSent < st.gathered.size()) {
            const size_t count =
                underlying->writeIncomplete(st.gathered.data() + st.gatheredSent, st.gathered.size() - st.gatheredSent);
            if (count == 0)
                return false;
            st.gatheredSent += count;
        }
    } catch (const PAssert&) {
        throw;
    } catch (const PError& e) {
        PLog(resumed ? writing.asyncText : writing.incompleteText, e.message());
        throw PInternalError("_CommSSLBIOCommunicator: TLS connection failed");
    }
    st.gathered.clear();
    st.gatheredSent = 0;
    return true;
}

_CommCompletion _CommSSLBIOCommunicator::retryStored()
{
    size_t written = retry(storedWrite, true);
    size_t read = retry(storedRead, false);
    return {read, written};
}

// The transport finished what the library waited for: code is what it waited for (read or write).
_CommCompletion _CommSSLBIOCommunicator::complete(int code)
{
    PASSERT(ssl);
    if (handshakePending == code)
        return handshake() ? retryStored() : _CommCompletion(0, 0);
    PASSERT(storedWrite.code == code || storedRead.code == code);
    PASSERT(handshakePending == 0);
    size_t written = storedWrite.code == code ? retry(storedWrite, true) : 0;
    size_t read = storedRead.code == code ? retry(storedRead, false) : 0;
    return {read, written};
}

_CommCompletion _CommSSLBIOCommunicator::asyncWriteOk()
{
    return complete(SSL_ERROR_WANT_WRITE);
}

_CommCompletion _CommSSLBIOCommunicator::asyncReadOk()
{
    return complete(SSL_ERROR_WANT_READ);
}

bool _CommSSLBIOCommunicator::generateRandom(uint32_t* words, int count)
{
    CommSSL::randomBytes(reinterpret_cast<uint8_t*>(words), sizeof(uint32_t) * size_t(count));
    return true;
}

bool _CommSSLBIOCommunicator::isConnected()
{
    if (done)
        return true;
    if (handshakePending)
        return false;
    return handshake();
}

_CommCompletion _CommSSLBIOCommunicator::retryPending()
{
    if (!done && !handshake())
        return {0, 0};
    return retryStored();
}
