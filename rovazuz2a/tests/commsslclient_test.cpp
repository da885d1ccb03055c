#include "rovazuz2a/commsslclient.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "plib/perror.h"
#include "rovazuz2a/commsslaes.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslbiocommunicator.h"
#include "rovazuz2a/tests/commrtabletestlog.h"
#include "rovazuz2a/tests/openssltool.h"

extern char** environ;

namespace {

// ---- addresses

TEST(CommSSL0, AddressesParseAndCompose)
{
    struct Row
    {
        const char* address;
        const char* host;
        int port;
    };
    const Row rows[] = {
        {"wyxssl0://srv.example:443", "srv.example", 443},
        {"wyxssl0://srv.example", "srv.example", 77}, // the port keeps its value
        {"wyxssl0://:8", "", 8},
    };
    for (const Row& row : rows) {
        PString host("old");
        int port = 77;
        CommSSL0::parseAddress(host, port, row.address);
        EXPECT_STREQ(host.c_str(), row.host) << row.address;
        EXPECT_EQ(port, row.port) << row.address;
    }
    PString host;
    int port = 0;
    EXPECT_THROW(CommSSL0::parseAddress(host, port, "WYXSSL0://srv.example:443"), PAssert);
    EXPECT_THROW(CommSSL0::parseAddress(host, port, "wyxtcp0://srv.example:443"), PAssert);
    PString out("x");
    CommSSL0::composeAddress(out, "srv.example", 443);
    EXPECT_STREQ(out.c_str(), "xwyxssl0://srv.example:443");
}

// ---- certificates made at test time

class Certificates
{
public:
    static const Certificates& get()
    {
        static Certificates certs;
        return certs;
    }
    std::string path(const std::string& name) const { return tool.path(name); }
    std::string pem(const std::string& name) const { return tool.read(name + ".pem"); }

private:
    Certificates()
    {
        tool.run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out", path("ca.pem"),
                  "-subj", "/CN=Test Root", "-days", "2"});
        tool.run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path("server.key")});
        tool.write("ca.ext", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\n");
        sign("inter", "Test Intermediate", "ca", "ca.ext");
        tool.write("local.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        tool.write("other.ext", "subjectAltName=DNS:other.example\n");
        sign("localhost", "localhost", "ca", "local.ext");
        sign("abcd", "abcd", "ca", "local.ext");
        sign("a", "a", "ca", "local.ext");
        sign("sni", "sni.test", "ca", "local.ext");
        sign("other", "other.example", "ca", "other.ext");
        sign("byinter", "localhost", "inter", "local.ext");
        tool.write("byinter.chain.pem", pem("byinter") + pem("inter"));
    }
    void sign(const std::string& name, const std::string& cn, const std::string& issuer, const std::string& ext)
    {
        std::string key = name == "inter" ? path("inter.key") : path("server.key");
        if (name == "inter")
            tool.run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key});
        tool.run({"req", "-new", "-key", key, "-subj", "/CN=" + cn, "-out", path(name + ".csr")});
        tool.run({"x509", "-req", "-in", path(name + ".csr"), "-CA", path(issuer + ".pem"), "-CAkey",
                  path(issuer + ".key"), "-set_serial", std::to_string(++serial), "-days", "2", "-extfile",
                  path(ext), "-out", path(name + ".pem")});
    }

    OpenSSLTool tool;
    int serial = 0;
};

// ---- a non-blocking socket under the TLS communicator

class SocketLink : public _CommVirtualCommunicator
{
public:
    explicit SocketLink(int fd_) : fd(fd_) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
    ~SocketLink() override { ::close(fd); }

    size_t writeIncomplete(const uint8_t* data, size_t n) override
    {
        ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
        if (k > 0) {
            sent.append(reinterpret_cast<const char*>(data), size_t(k));
            return size_t(k);
        }
        if (errno != EAGAIN)
            throw PSystemError("send", errno);
        pendingWrite = data;
        pendingWriteLength = n;
        return 0;
    }
    size_t readIncomplete(uint8_t* buffer, size_t n) override
    {
        ssize_t k = recv(fd, buffer, n, 0);
        if (k > 0)
            return size_t(k);
        if (k == 0)
            throw PInternalError("connection closed");
        if (errno != EAGAIN)
            throw PSystemError("recv", errno);
        pendingRead = buffer;
        pendingReadLength = n;
        return 0;
    }
    _CommCompletion asyncWriteOk() override { return {0, std::exchange(written, 0)}; }
    _CommCompletion asyncReadOk() override { return {std::exchange(read, 0), 0}; }

    short events() const { return short((pendingRead ? POLLIN : 0) | (pendingWrite ? POLLOUT : 0)); }
    // Performs the pending transfer the socket is ready for; returns +1 for a read, -1 for a write.
    int complete(short revents)
    {
        if (pendingWrite && (revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t k = send(fd, pendingWrite, pendingWriteLength, MSG_NOSIGNAL);
            if (k <= 0)
                throw PSystemError("send", errno);
            sent.append(reinterpret_cast<const char*>(pendingWrite), size_t(k));
            written = size_t(k);
            pendingWrite = nullptr;
            return -1;
        }
        if (pendingRead && (revents & (POLLIN | POLLERR | POLLHUP))) {
            ssize_t k = recv(fd, pendingRead, pendingReadLength, 0);
            if (k <= 0)
                throw PInternalError("connection closed");
            read = size_t(k);
            pendingRead = nullptr;
            return 1;
        }
        return 0;
    }

    int fd;
    std::string sent; // every byte that went out

private:
    const uint8_t* pendingWrite = nullptr;
    size_t pendingWriteLength = 0;
    uint8_t* pendingRead = nullptr;
    size_t pendingReadLength = 0;
    size_t written = 0;
    size_t read = 0;
};

// One end of a TLS link driven the way a connection thread drives it.
struct Endpoint
{
    Endpoint(int fd, _CommSSLClient* client, _CommSSLServerHolder* server, bool serverRole, const char* host = "")
        : link(fd)
    {
        ssl.init(client, server, &link);
        ssl.start(serverRole, host);
    }
    // The stream protocol's start: handshake steps with the checksum until the handshake is complete.
    void begin()
    {
        if (checksumCalls)
            handshook = ssl.handshakeWithChecksum(checksum);
    }
    void onEvent(int kind)
    {
        if (checksumCalls && !handshook) {
            handshook = ssl.handshakeWithChecksum(checksum);
            return;
        }
        _CommCompletion done = kind > 0 ? ssl.asyncReadOk() : ssl.asyncWriteOk();
        readCount += done.first;
        writeCount += done.second;
    }

    SocketLink link;
    _CommSSLBIOCommunicator ssl;
    bool checksumCalls = true;
    bool handshook = false;
    uint32_t checksum = 0;
    uint64_t readCount = 0;
    uint64_t writeCount = 0;
};

// Runs the link events of the ends until `until` holds; false when nothing moves for 10 s.
bool drive(std::vector<Endpoint*> ends, const std::function<bool()>& until)
{
    while (!until()) {
        std::vector<pollfd> fds;
        for (Endpoint* e : ends)
            fds.push_back({e->link.fd, e->link.events(), 0});
        if (poll(fds.data(), fds.size(), 10000) <= 0)
            return false;
        for (size_t k = 0; k < ends.size(); ++k)
            if (fds[k].revents)
                if (int kind = ends[k]->link.complete(fds[k].revents))
                    ends[k]->onEvent(kind);
    }
    return true;
}

// An in-process TLS server for the tests: a server context with one certificate (and its chain).
struct TestServer
{
    explicit TestServer(const std::string& certName)
    {
        const Certificates& certs = Certificates::get();
        holder.context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(holder.context, certs.path(certName + ".pem").c_str());
        SSL_CTX_use_PrivateKey_file(holder.context, certs.path("server.key").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_set_tlsext_servername_callback(holder.context, &TestServer::onServerName);
        SSL_CTX_set_tlsext_servername_arg(holder.context, this);
    }
    ~TestServer() { SSL_CTX_free(holder.context); }
    static int onServerName(SSL* ssl, int*, void* arg)
    {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        static_cast<TestServer*>(arg)->serverName = name ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }

    _CommSSLServerHolder holder;
    std::string serverName;
};

void trustRoot(_CommSSLClient& client)
{
    std::string root = Certificates::get().pem("ca");
    client.addTrustedCertificate(root.data(), root.size());
}

// A client and an in-process server over a socket pair.
struct Pair
{
    Pair(_CommSSLClient& client, TestServer& server, const char* host = "localhost")
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        clientEnd.reset(new Endpoint(fds[0], &client, nullptr, false, host));
        serverEnd.reset(new Endpoint(fds[1], nullptr, &server.holder, true));
    }
    // Runs both handshakes; the client's failure, if any, is thrown.
    bool handshake()
    {
        clientEnd->begin();
        serverEnd->begin();
        return drive({clientEnd.get(), serverEnd.get()},
                     [this] { return clientEnd->handshook && serverEnd->handshook; });
    }
    std::unique_ptr<Endpoint> clientEnd;
    std::unique_ptr<Endpoint> serverEnd;
};

// ---- handshakes against the in-process server

TEST(CommSSLClientTest, HandshakeCarriesSNIAndBothEndsShareTheChecksum)
{
    _CommSSLClient client;
    trustRoot(client);
    client.requireServerName("localhost");
    client.sniHost = "sni.test";
    TestServer server("localhost");
    Pair pair(client, server);
    ASSERT_TRUE(pair.handshake());
    EXPECT_EQ(server.serverName, "sni.test");
    // Everything the client sent so far belongs to the handshake; bytes 128 to 255 count sign-extended.
    uint32_t expected = 0;
    for (char c : pair.clientEnd->link.sent) {
        uint32_t x = expected ^ uint32_t(int32_t(int8_t(c)));
        expected = (x << 8) | (x >> 24);
    }
    EXPECT_EQ(pair.clientEnd->checksum, expected);
    EXPECT_EQ(pair.serverEnd->checksum, expected);

    // Application bytes both ways, through stored requests where the link is not ready.
    std::string message(200000, 'x');
    for (size_t k = 0; k < message.size(); ++k)
        message[k] = char(k * 7);
    std::string received(message.size(), 0);
    size_t sent = pair.clientEnd->ssl.writeIncomplete(bytes(message), message.size());
    size_t got = 0;
    while (sent < message.size() || got < message.size()) {
        if (got < message.size() && pair.serverEnd->readCount == 0) {
            size_t k = pair.serverEnd->ssl.readIncomplete(reinterpret_cast<uint8_t*>(&received[got]),
                                                          message.size() - got);
            got += k;
            if (k)
                continue;
        }
        ASSERT_TRUE(drive({pair.clientEnd.get(), pair.serverEnd.get()}, [&] {
            return pair.serverEnd->readCount > 0 || pair.clientEnd->writeCount > 0;
        }));
        got += std::exchange(pair.serverEnd->readCount, 0);
        if (uint64_t w = std::exchange(pair.clientEnd->writeCount, 0); w || sent < message.size()) {
            sent += w;
            if (w && sent < message.size())
                sent += pair.clientEnd->ssl.writeIncomplete(bytes(message) + sent, message.size() - sent);
        }
    }
    EXPECT_EQ(received, message);
}

TEST(CommSSLClientTest, WriteBeforeTheHandshakeIsStoredAndReportedByTheCompletion)
{
    _CommSSLClient client;
    trustRoot(client);
    TestServer server("localhost");
    Pair pair(client, server);
    pair.clientEnd->checksumCalls = false;
    const std::string hello = "hello";
    EXPECT_EQ(pair.clientEnd->ssl.writeIncomplete(bytes(hello), hello.size()), 0u);
    EXPECT_THROW(pair.clientEnd->ssl.writeIncomplete(bytes(hello), hello.size()), PAssert);
    pair.serverEnd->begin();
    ASSERT_TRUE(drive({pair.clientEnd.get(), pair.serverEnd.get()},
                      [&] { return pair.clientEnd->writeCount > 0 && pair.serverEnd->handshook; }));
    EXPECT_TRUE(pair.clientEnd->ssl.handshakeDone());
    EXPECT_EQ(pair.clientEnd->writeCount, hello.size());
    // Once connected a second write while one is stored is misuse; a completion nothing waits for too.
    // Far more than the socket pair buffers: the write must wait for the peer and is stored.
    std::string big(4 << 20, 'b');
    ASSERT_EQ(pair.clientEnd->ssl.writeIncomplete(bytes(big), big.size()), 0u);
    EXPECT_THROW(pair.clientEnd->ssl.writeIncomplete(bytes(hello), hello.size()), PAssert);
    EXPECT_THROW(pair.serverEnd->ssl.asyncWriteOk(), PAssert);
}

struct CertCase
{
    const char* name;
    const char* serverCert;
    std::vector<const char*> requiredNames;
    const char* host;
    const char* error; // null: the handshake passes
    bool sslError;
};

class CommSSLClientCertificate : public ::testing::TestWithParam<CertCase>
{
};

TEST_P(CommSSLClientCertificate, ServerCertificateIsCheckedAfterTheHandshake)
{
    const CertCase& c = GetParam();
    _CommSSLClient client;
    trustRoot(client);
    for (const char* name : c.requiredNames)
        client.requireServerName(name);
    TestServer server(c.serverCert);
    Pair pair(client, server, c.host);
    try {
        EXPECT_TRUE(pair.handshake());
        EXPECT_EQ(c.error, nullptr) << "handshake passed";
    } catch (const PSSLError& e) {
        ASSERT_NE(c.error, nullptr) << e.message();
        EXPECT_STREQ(e.message(), c.error);
        EXPECT_TRUE(c.sslError);
    } catch (const PInternalError& e) {
        ASSERT_NE(c.error, nullptr) << e.message();
        EXPECT_STREQ(e.message(), c.error);
        EXPECT_FALSE(c.sslError);
    }
}

const char verificationFailed[] = "_CommSSLClient: Certificate verification failed";
const char nameMismatch[] = "_CommSSLClient: CommonName does not match";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommSSLClientCertificate,
    ::testing::Values(CertCase{"AnyNameWithoutRequiredNames", "abcd", {}, "localhost", nullptr, false},
                      CertCase{"ExactShortName", "a", {"a", "abc"}, "localhost", nullptr, false},
                      CertCase{"LongerNameIsCutAndFails", "abcd", {"a", "abc"}, "localhost", nameMismatch, false},
                      CertCase{"NamesAreCaseSensitive", "localhost", {"LOCALHOST"}, "localhost", nameMismatch,
                               false},
                      CertCase{"UntrustedIntermediateEvenWhenSent", "byinter.chain", {}, "localhost",
                               verificationFailed, true},
                      CertCase{"AddressInAltNames", "localhost", {}, "127.0.0.1", nullptr, false},
                      CertCase{"OtherHostsCertificate", "other", {"other.example"}, "localhost",
                               "_CommSSLClient: Certificate does not match the host", true}),
    [](const ::testing::TestParamInfo<CertCase>& info) { return std::string(info.param.name); });

// ---- transport failures under the TLS layer

// A transport that fails in one chosen operation; writes wait when asked to, reads always wait.
class FailingLink : public _CommVirtualCommunicator
{
public:
    FailingLink(const std::string& failIn_, bool writesWait_) : failIn(failIn_), writesWait(writesWait_) {}
    size_t writeIncomplete(const uint8_t*, size_t n) override
    {
        failIf("writeIncomplete");
        return writesWait ? 0 : n;
    }
    size_t readIncomplete(uint8_t*, size_t) override
    {
        failIf("readIncomplete");
        return 0;
    }
    _CommCompletion asyncWriteOk() override
    {
        failIf("asyncWriteOk");
        return {0, 0};
    }
    _CommCompletion asyncReadOk() override
    {
        failIf("asyncReadOk");
        return {0, 0};
    }

private:
    void failIf(const char* operation)
    {
        if (failIn == operation)
            throw PInternalError("link broke");
    }
    std::string failIn;
    bool writesWait;
};

TEST(CommSSLClientTest, TransportFailureIsLoggedAndFailsTheHandshake)
{
    struct Row
    {
        const char* failIn;
        bool writesWait;
        int completion; // 0 none, -1 asyncWriteOk, +1 asyncReadOk: the event that reaches the failure
    };
    const Row rows[] = {
        {"writeIncomplete", false, 0},
        {"asyncWriteOk", true, -1},
        {"readIncomplete", false, 0},
        {"asyncReadOk", false, +1},
    };
    _CommSSLClient client;
    for (const Row& row : rows) {
        CommLogCapture log;
        FailingLink link(row.failIn, row.writesWait);
        _CommSSLBIOCommunicator ssl;
        ssl.init(&client, nullptr, &link);
        ssl.start(false);
        uint32_t checksum = 0;
        try {
            if (row.completion) {
                ASSERT_FALSE(ssl.handshakeWithChecksum(checksum)) << row.failIn;
                if (row.completion < 0)
                    ssl.asyncWriteOk();
                else
                    ssl.asyncReadOk();
            } else {
                ssl.handshakeWithChecksum(checksum);
            }
            ADD_FAILURE() << row.failIn << ": the handshake went on";
        } catch (const PAssert& e) {
            ADD_FAILURE() << row.failIn << ": " << e.message();
        } catch (const PInternalError&) {
        }
        EXPECT_EQ(log.count(std::string("Exception in _CommSSLBIOCommunicator::") + row.failIn + "(): link broke"),
                  1)
            << log.text();
    }
}

// ---- stored forms

// The bytes of the C string literals that encryptCertificateSource writes.
std::string literalBytes(const std::string& source)
{
    std::string out;
    for (size_t k = 0; k + 3 < source.size(); ++k)
        if (source[k] == '\\' && source[k + 1] == 'x') {
            out += char(std::stoi(source.substr(k + 2, 2), nullptr, 16));
            k += 3;
        }
    return out;
}

// The stored form of arbitrary bytes, keyed as the system keys certificates or names.
std::string storedForm(const std::string& plain, const _CommSSLClient::StoredFormKey& key, uint32_t parameter)
{
    uint8_t material[72];
    memcpy(material, key.block, 64);
    for (int k = 0; k < 4; ++k) {
        material[64 + k] = uint8_t(key.word >> (24 - 8 * k));
        material[68 + k] = uint8_t(parameter >> (24 - 8 * k));
    }
    CommSSLAESEncrypt aes(material, sizeof(material), false, nullptr);
    aes.addData(bytes(plain), plain.size());
    PBlock out;
    aes.encrypt(out);
    return text(out);
}

TEST(CommSSLClientStoredForms, CertificateAndNameComeBackFromTheirStoredForms)
{
    const uint32_t parameter = 0x1234ABCD;
    PString source;
    _CommSSLClient::encryptCertificateSource(Certificates::get().pem("ca").c_str(), parameter, source);
    EXPECT_EQ(source.c_str()[0], '"');
    EXPECT_TRUE(PString::endsWith(source.c_str(), "\";", 2));
    PString name;
    _CommSSLClient::encryptCommonName("localhost", parameter, name);

    _CommSSLClient client;
    client.addEncryptedTrustedCertificate(bytes(literalBytes(source.c_str())), parameter);
    client.requireEncryptedServerName(name.c_str(), parameter);
    TestServer server("localhost");
    Pair pair(client, server);
    EXPECT_TRUE(pair.handshake());

    // Another name is required once the stored one is wrong: the mismatch shows the name was used.
    _CommSSLClient other;
    other.addEncryptedTrustedCertificate(bytes(literalBytes(source.c_str())), parameter);
    PString otherName;
    _CommSSLClient::encryptCommonName("elsewhere", parameter, otherName);
    other.requireEncryptedServerName(otherName.c_str(), parameter);
    Pair otherPair(other, server);
    EXPECT_THROW(otherPair.handshake(), PInternalError);
}

TEST(CommSSLClientStoredForms, MalformedStoredFormsAreRefused)
{
    const uint32_t parameter = 7;
    const auto& certKey = _CommSSLClient::certificateKey;
    const auto& nameKey = _CommSSLClient::nameKey;
    auto certificateBlob = [](const std::string& cipher, int32_t length) {
        std::string blob(4, 0);
        for (int k = 0; k < 4; ++k)
            blob[k] = char(uint32_t(length) >> (24 - 8 * k));
        return blob + cipher;
    };
    std::string noZero = storedForm("-----BEGIN CERTIFICATE-----", certKey, parameter);
    std::string innerZero = storedForm(std::string("abc\0def\0", 8), nameKey, parameter);
    struct Row
    {
        const char* name;
        std::function<void(_CommSSLClient&)> call;
        const char* error;
    };
    const Row rows[] = {
        {"certificate without its zero",
         [&](_CommSSLClient& c) {
             c.addEncryptedTrustedCertificate(bytes(certificateBlob(noZero, int32_t(noZero.size()))), parameter);
         },
         "_CommSSLClient: invalid certificate"},
        {"certificate length 0",
         [&](_CommSSLClient& c) { c.addEncryptedTrustedCertificate(bytes(certificateBlob("", 0)), parameter); },
         "_CommSSLClient: invalid certificate"},
        {"certificate negative length",
         [&](_CommSSLClient& c) { c.addEncryptedTrustedCertificate(bytes(certificateBlob("", -16)), parameter); },
         "_CommSSLClient: invalid certificate"},
        {"name with a zero inside",
         [&](_CommSSLClient& c) {
             PString b64;
             CommSSLBase64::encode(b64, bytes(innerZero), innerZero.size());
             c.requireEncryptedServerName(b64.c_str(), parameter);
         },
         "_CommSSLClient: invalid CN"},
        {"name under another key parameter",
         [&](_CommSSLClient& c) {
             PString b64;
             _CommSSLClient::encryptCommonName("localhost", parameter + 1, b64);
             c.requireEncryptedServerName(b64.c_str(), parameter);
         },
         "_CommSSLClient: invalid CN"},
    };
    for (const Row& row : rows) {
        _CommSSLClient client;
        try {
            row.call(client);
            ADD_FAILURE() << row.name << ": accepted";
        } catch (const PInternalError& e) {
            EXPECT_STREQ(e.message(), row.error) << row.name;
        }
    }
}

// ---- against openssl s_server over TCP

class SServer
{
public:
    // Starts s_server on a free loopback port, retrying when another process takes the port first.
    SServer()
    {
        const Certificates& certs = Certificates::get();
        for (int attempt = 0; attempt < 5 && !listening; ++attempt) {
            port = freePort();
            std::vector<std::string> args = {"openssl",      "s_server",     "-accept",
                                             std::to_string(port),           "-naccept",
                                             "1",            "-rev",         "-cert",
                                             certs.path("localhost.pem"),    "-key",
                                             certs.path("server.key"),       "-servername",
                                             "sni.test",     "-cert2",       certs.path("sni.pem"),
                                             "-key2",        certs.path("server.key")};
            listening = spawn(args);
        }
    }
    ~SServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }
    int connect() const
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(port);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        return fd;
    }

    bool listening = false;

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    static int freePort()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    // Runs s_server and reads its output until it says it accepts; false when it ends first.
    bool spawn(const std::vector<std::string>& args)
    {
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
            ::close(out);
        }
        int p[2];
        if (pipe(p) != 0)
            return false;
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, p[1], 1);
        posix_spawn_file_actions_adddup2(&actions, p[1], 2);
        posix_spawn_file_actions_addclose(&actions, p[0]);
        int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(p[1]);
        out = p[0];
        if (rc != 0)
            return false;
        std::string printed;
        char buf[256];
        while (printed.find("ACCEPT") == std::string::npos) {
            pollfd pfd = {out, POLLIN, 0};
            if (poll(&pfd, 1, 20000) <= 0)
                return false;
            ssize_t n = ::read(out, buf, sizeof(buf));
            if (n <= 0)
                return false;
            printed.append(buf, size_t(n));
        }
        return true;
    }

    pid_t pid = -1;
    int out = -1;
    int port = 0;
};

TEST(CommSSLClientTest, TalksToOpenSSLServerWithSNI)
{
    SServer server;
    ASSERT_TRUE(server.listening);
    _CommSSLClient client;
    trustRoot(client);
    client.requireServerName("sni.test"); // only the certificate chosen by the SNI name bears it
    client.sniHost = "sni.test";
    Endpoint end(server.connect(), &client, nullptr, false, "localhost");
    end.begin();
    ASSERT_TRUE(drive({&end}, [&] { return end.handshook; }));

    const std::string line = "hello server\n";
    size_t sent = end.ssl.writeIncomplete(bytes(line), line.size());
    ASSERT_TRUE(drive({&end}, [&] { return sent + end.writeCount == line.size(); }));
    std::string reply(64, 0);
    size_t got = end.ssl.readIncomplete(reinterpret_cast<uint8_t*>(reply.data()), reply.size());
    if (got == 0) {
        ASSERT_TRUE(drive({&end}, [&] { return end.readCount > 0; }));
        got = end.readCount;
    }
    reply.resize(got);
    EXPECT_EQ(reply, "revres olleh\n");
}

} // namespace
