// The echo demo: a server process hosting the object "echo" behind a TLS listener on 127.0.0.1, and
// a client in this process that connects to it by name with the "PPWDSID" guard, exchanges requests
// and replies, and survives a restart of the server. "echodemo server <settings file> [port]" is
// the server process itself.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "rovazuz2a/commssl.h"
#include "tools/echoservice/echocertificates.h"
#include "tools/echoservice/echoclient.h"
#include "tools/echoservice/echoserverprocess.h"
#include "tools/echoservice/echosettings.h"

namespace
{
constexpr int totalSeconds = 60;                  // the whole demo, however far it gets
constexpr const char* certificateName = "localhost"; // the server certificate's CommonName
constexpr const char* demoUser = "demo";
constexpr int portDescriptor = 3; // where a server process reports its port

struct DemoFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void wipe(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
}

class Deadline
{
public:
    explicit Deadline(int seconds) : end(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    int remainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    const std::chrono::steady_clock::time_point end;
};

// A private folder for the run's certificates and settings, removed with everything in it.
class PrivateFolder
{
public:
    PrivateFolder()
    {
        std::string pattern = std::string(PIpcFolder::folder().c_str()) + "/echodemo-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw DemoFailure("cannot make a private folder: " + std::string(strerror(errno)));
        path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::string path;
};

// This program in server mode, as a child process; killed when still running at the end.
class ServerProcess
{
public:
    ServerProcess(const std::string& settingsFile, int port, const Deadline& deadline)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            throw DemoFailure("cannot make a pipe: " + std::string(strerror(errno)));
        const std::string portText = std::to_string(port);
        pid = fork();
        if (pid == 0) {
            // Only exec-safe calls between fork and exec: this process runs threads. A pipe end that
            // already is the port descriptor keeps its close-on-exec flag through dup2: clear it.
            const bool placed = ready[1] == portDescriptor ? fcntl(portDescriptor, F_SETFD, 0) == 0
                                                           : dup2(ready[1], portDescriptor) == portDescriptor;
            if (placed)
                execl("/proc/self/exe", "echodemo", "server", settingsFile.c_str(), portText.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (pid < 0) {
            close(ready[0]);
            throw DemoFailure("cannot start the server process: " + std::string(strerror(errno)));
        }
        const bool reported = readPort(ready[0], deadline);
        close(ready[0]);
        if (!reported) {
            kill();
            throw DemoFailure("the server process did not start listening");
        }
    }
    ~ServerProcess() { kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return boundPort; }
    pid_t id() const { return pid; }
    // SIGKILL, as a crash would end it.
    void kill() { end(SIGKILL); }
    // SIGTERM: the server shuts down in order; its exit status. Killed when it has not ended by the
    // deadline.
    int stop(const Deadline& deadline)
    {
        if (pid <= 0)
            return -1;
        const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        ::kill(pid, SIGTERM);
        pollfd pfd{exited, POLLIN, 0};
        const bool ended = exited >= 0 && poll(&pfd, 1, deadline.remainingMs()) == 1;
        if (exited >= 0)
            close(exited);
        const int status = end(ended ? 0 : SIGKILL);
        if (!ended)
            throw DemoFailure("the server process did not stop in time");
        return status;
    }

private:
    bool readPort(int fd, const Deadline& deadline)
    {
        int32_t port = 0;
        size_t got = 0;
        while (got < sizeof port) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, deadline.remainingMs()) <= 0)
                return false;
            const ssize_t n = read(fd, reinterpret_cast<char*>(&port) + got, sizeof port - got);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        boundPort = port;
        return port > 0;
    }
    // Sends the signal (none for 0) and reaps the process.
    int end(int signal)
    {
        if (pid <= 0)
            return -1;
        if (signal)
            ::kill(pid, signal);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t pid = -1;
    int boundPort = 0;
};

std::string randomPassword()
{
    uint8_t bytes[16];
    CommSSL::randomBytes(bytes, sizeof bytes);
    std::string hex;
    char digits[3];
    for (uint8_t b : bytes) {
        snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    return hex;
}

EchoEvent awaitEvent(EchoClient& client, EchoEvent::Kind kind, const char* what, const Deadline& deadline)
{
    const std::optional<EchoEvent> event = client.nextEvent(deadline.remainingMs());
    if (!event)
        throw DemoFailure(std::string("no ") + what + " within " + std::to_string(totalSeconds) + " s");
    if (event->kind != kind)
        throw DemoFailure(std::string("expected ") + what + ", got \"" + event->line() + "\"");
    return *event;
}

// The tree subscription's next event of that kind; the updates applied meanwhile are counted.
EchoEvent awaitTreeEvent(EchoClient& client, EchoEvent::Kind kind, const char* what, const Deadline& deadline)
{
    int updates = 0;
    for (;;) {
        const std::optional<EchoEvent> event = client.nextSubscriptionEvent(deadline.remainingMs());
        if (!event)
            throw DemoFailure(std::string("no ") + what + " within " + std::to_string(totalSeconds) + " s");
        if (event->kind == kind) {
            if (updates)
                printf("Subscription: %d update%s of the tree applied meanwhile\n", updates, updates == 1 ? "" : "s");
            return *event;
        }
        if (event->kind != EchoEvent::updated)
            throw DemoFailure(std::string("expected ") + what + ", got \"" + event->line() + "\"");
        ++updates;
    }
}

// Each text as a request under the next odd id (from msgId on), and its reply.
void exchange(EchoClient& client, std::initializer_list<const char*> texts, uint32_t& msgId, const Deadline& deadline)
{
    for (const char* text : texts) {
        if (!client.ask(msgId, text))
            throw DemoFailure("the request was not sent: the connection is not up");
        printf("  request %2u: \"%s\"\n", msgId, text);
        const EchoEvent reply = awaitEvent(client, EchoEvent::reply, "reply", deadline);
        printf("  reply   %2u: \"%s\"\n", reply.id, reply.text.c_str());
        msgId += 2;
    }
}

void runDemo()
{
    const Deadline deadline(totalSeconds);
    PrivateFolder folder;
    const EchoCertificates certificates = makeEchoCertificates(folder.path, certificateName);
    printf("Made a CA and a server certificate for \"%s\" in the private folder %s\n", certificateName,
           folder.path.c_str());

    EchoSettings settings;
    settings.user = demoUser;
    settings.password = randomPassword();
    settings.certificateFile = certificates.certificateFile;
    settings.keyFile = certificates.keyFile;
    const std::string settingsFile = folder.path + "/server.ini";
    settings.save(settingsFile.c_str());

    std::optional<ServerProcess> server;
    server.emplace(settingsFile, 0, deadline);
    const int port = server->port();
    printf("Started the server process %d: object \"echo\" behind TLS on 127.0.0.1:%d\n", server->id(), port);

    EchoClient::Config config;
    config.address = "wyxssl0://127.0.0.1:" + std::to_string(port);
    config.passwordGuard = true;
    config.user = settings.user;
    config.password = settings.password;
    config.trustedCertificate = certificates.caPem;
    config.certificateName = certificateName;
    settings.wipe();
    std::optional<EchoClient> client;
    client.emplace(config);
    wipe(config.password);

    printf("Client: connecting to \"%s\" over %s as \"%s\" with the PPWDSID guard\n", EchoClient::serverName,
           config.address.c_str(), demoUser);
    client->connect();
    awaitEvent(*client, EchoEvent::connected, "connection", deadline);
    printf("Client: connected\n");
    client->subscribe();
    const EchoEvent synced = awaitTreeEvent(*client, EchoEvent::synchronized, "synchronized tree", deadline);
    printf("Subscription: the tree \"echo.tree\" is synchronized at revision %u\n", synced.id);
    const std::initializer_list<const char*> before = {"hello", "how are you?", "third request"};
    uint32_t msgId = 1;
    exchange(*client, before, msgId, deadline);

    printf("Killing the server process %d (SIGKILL)\n", server->id());
    server->kill();
    const EchoEvent closed = awaitEvent(*client, EchoEvent::closed, "close", deadline);
    printf("Client: connection closed, code %d \"%s\" (the route to the server broke)\n", closed.code,
           closed.text.c_str());
    const EchoEvent lost = awaitTreeEvent(*client, EchoEvent::desynchronized, "desynchronized tree", deadline);
    printf("Subscription: desynchronized at revision %u (the publisher is gone)\n", lost.id);
    server.emplace(settingsFile, port, deadline);
    printf("Started a new server process %d on the same port %d\n", server->id(), server->port());
    awaitEvent(*client, EchoEvent::connected, "reconnection", deadline);
    printf("Client: connected again, without being asked to\n");
    const EchoEvent resynced = awaitTreeEvent(*client, EchoEvent::synchronized, "resynchronized tree", deadline);
    printf("Subscription: synchronized again with the restarted publisher, whole tree at revision %u\n",
           resynced.id);
    const std::initializer_list<const char*> after = {"back again", "last request"};
    exchange(*client, after, msgId, deadline);

    client->disconnect();
    client.reset();
    const int status = server->stop(deadline);
    printf("Client disconnected; the server process stopped with status %d\n", status);
    if (status != 0)
        throw DemoFailure("the server process failed");
    // Every step above either happened or threw: each request has had its reply.
    const size_t exchanges = before.size() + after.size();
    printf("Summary: %zu requests, %zu replies, 1 server restart, 1 reconnection - OK\n", exchanges, exchanges);
}

int runServer(const char* settingsFile, const char* portText)
{
    EchoSettings settings = EchoSettings::load(settingsFile);
    EchoServerProcess::Config config;
    config.tls = true;
    config.port = portText ? atoi(portText) : 0;
    config.certificateFile = settings.certificateFile;
    config.keyFile = settings.keyFile;
    config.user = settings.user;
    config.password = settings.password;
    settings.wipe();
    const int status = EchoServerProcess::runUntilSignalled(config, portDescriptor);
    wipe(config.password);
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && strcmp(argv[1], "server") == 0)
            return runServer(argv[2], argc >= 4 ? argv[3] : nullptr);
        if (argc != 1) {
            fprintf(stderr, "usage: %s            run the echo demo\n       %s server <settings file> [port]\n",
                    argv[0], argv[0]);
            return 2;
        }
        setvbuf(stdout, nullptr, _IOLBF, 0);
        runDemo();
        return 0;
    }
    catch (const DemoFailure& e) {
        fprintf(stderr, "echodemo: failed: %s\n", e.what());
    }
    catch (const PError& e) {
        fprintf(stderr, "echodemo: failed: %s\n", e.message());
    }
    catch (const std::exception& e) {
        fprintf(stderr, "echodemo: failed: %s\n", e.what());
    }
    return 1;
}
