// The echo demo: a server process hosting the object "echo" behind a TLS listener on 127.0.0.1, and
// a client in this process that connects to it by name with the "PPWDSID" guard, exchanges requests
// and replies, and survives a restart of the server. "echodemo server <settings file> [port]" is
// the server process itself.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/pipcfolder.h"
#include "plib/plog.h"
#include "rovazuz2a/commssl.h"
#include "tools/serverkit/servercertificates.h"
#include "tools/echoservice/echoclient.h"
#include "tools/echoservice/echodemocleanup.h"
#include "tools/echoservice/echoserverchild.h"
#include "tools/echoservice/echoserverprocess.h"
#include "tools/serverkit/serversettings.h"

namespace
{
constexpr int totalSeconds = 60;                     // the whole demo, however far it gets
constexpr const char* certificateName = "localhost"; // the server certificate's CommonName
constexpr const char* demoUser = "demo";

struct DemoFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Standard output was closed (as by "echodemo | head -1"): nobody reads on.
struct OutputClosed
{
};

// A line on standard output; OutputClosed when it can't be written.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vprintf(format, args);
    va_end(args);
    if (written < 0 || ferror(stdout))
        throw OutputClosed();
}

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

// "1 reply", "2 replies".
std::string counted(unsigned n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One run of the demo: what it has started and what it has seen so far.
class DemoRun
{
public:
    explicit DemoRun(EchoDemoCleanup& cleanup_) : cleanup(cleanup_) {}
    ~DemoRun()
    {
        // The client first: its reconnections would otherwise go on against a dying server.
        client.reset();
        server.reset();
    }

    void run()
    {
        const ServerCertificates certificates = makeCertificates();
        const std::string settingsFile = cleanup.file("server.ini");
        writeSettings(settingsFile, certificates);

        startServer(settingsFile, 0);
        const int port = server->port();
        say("Started the server process %d: object \"echo\" behind TLS on 127.0.0.1:%d\n", server->id(), port);

        // The client's credentials come from the file the server reads.
        ServerSettings settings = ServerSettings::load(settingsFile.c_str());
        EchoClient::Config config;
        config.address = "wyxssl0://127.0.0.1:" + std::to_string(port);
        config.passwordGuard = true;
        config.user = settings.user;
        config.password = settings.password;
        config.trustedCertificate = certificates.caPem;
        config.certificateName = certificateName;
        settings.wipe();
        client.emplace(config);
        wipe(config.password);

        say("Client: connecting to \"%s\" over %s as \"%s\" with the PPWDSID guard\n", EchoClient::serverName,
            config.address.c_str(), config.user.c_str());
        client->connect();
        awaitConnection("connection");
        say("Client: connected\n");
        client->subscribe();
        const EchoEvent synced = awaitTreeEvent(EchoEvent::synchronized, "synchronized tree");
        say("Subscription: the tree \"echo.tree\" is synchronized at revision %u\n", synced.id);
        exchange({"hello", "how are you?", "third request"});

        say("Killing the server process %d (SIGKILL)\n", server->id());
        server->kill();
        const EchoEvent closed = awaitEvent(EchoEvent::closed, "close");
        if (closed.text.empty())
            say("Client: connection closed, code %d (the route to the server broke)\n", closed.code);
        else
            say("Client: connection closed, code %d \"%s\" (the route to the server broke)\n", closed.code,
                closed.text.c_str());
        const EchoEvent lost = awaitTreeEvent(EchoEvent::desynchronized, "desynchronized tree");
        say("Subscription: desynchronized at revision %u (the publisher is gone)\n", lost.id);
        startServer(settingsFile, port);
        ++restarts;
        say("Started a new server process %d on the same port %d\n", server->id(), server->port());
        awaitConnection("reconnection");
        say("Client: connected again, without being asked to\n");
        const EchoEvent resynced = awaitTreeEvent(EchoEvent::synchronized, "resynchronized tree");
        say("Subscription: synchronized again with the restarted publisher, whole tree at revision %u\n",
            resynced.id);
        exchange({"back again", "last request"});

        client->disconnect();
        client.reset();
        const int status = server->stop(deadline.remainingMs());
        server.reset();
        say("Client disconnected; the server process stopped with status %d\n", status);
        if (status != 0)
            throw DemoFailure("the server process failed");
        finished = true;
    }

    // What happened, counted; OK only for a run that went to its end with every request answered
    // and every restart followed by a reconnection.
    void summary() const
    {
        const bool ok = finished && replies == requests && reconnections == restarts;
        say("Summary: %s, %s, %s, %s - %s\n", counted(requests, "request", "requests").c_str(),
            counted(replies, "reply", "replies").c_str(),
            counted(restarts, "server restart", "server restarts").c_str(),
            counted(reconnections, "reconnection", "reconnections").c_str(), ok ? "OK" : "FAILED");
    }

private:
    ServerCertificates makeCertificates()
    {
        auto held = cleanup.hold();
        ServerCertificates certificates = makeServerCertificates(cleanup.folder(), certificateName);
        held.unlock();
        say("Made a CA and a server certificate for \"%s\" in the private folder %s\n", certificateName,
            cleanup.folder().c_str());
        return certificates;
    }

    void writeSettings(const std::string& path, const ServerCertificates& certificates)
    {
        ServerSettings settings;
        settings.user = demoUser;
        settings.password = randomPassword();
        settings.certificateFile = certificates.certificateFile;
        settings.keyFile = certificates.keyFile;
        auto held = cleanup.hold();
        settings.save(path.c_str());
        settings.wipe();
    }

    void startServer(const std::string& settingsFile, int port)
    {
        server.reset();
        ++serversStarted;
        server.emplace(cleanup, settingsFile, port, cleanup.file("server-" + std::to_string(serversStarted) + ".log"),
                       deadline.remainingMs());
    }

    // The connection's next event, which must be of that kind.
    EchoEvent awaitEvent(EchoEvent::Kind kind, const char* what)
    {
        const EchoEvent event = arrived(client->nextEvent(deadline.remainingMs()), what);
        if (event.kind != kind)
            throw unexpected(event, what);
        return event;
    }

    // The tree subscription's next event of that kind; the updates applied meanwhile are counted.
    EchoEvent awaitTreeEvent(EchoEvent::Kind kind, const char* what)
    {
        for (unsigned updates = 0;; ++updates) {
            const EchoEvent event = arrived(client->nextSubscriptionEvent(deadline.remainingMs()), what);
            if (event.kind == kind) {
                if (updates)
                    say("Subscription: %s of the tree applied meanwhile\n",
                        counted(updates, "update", "updates").c_str());
                return event;
            }
            if (event.kind != EchoEvent::updated)
                throw unexpected(event, what);
        }
    }

    // What came of a wait for `what`; DemoFailure when nothing came in time.
    static EchoEvent arrived(const std::optional<EchoEvent>& event, const char* what)
    {
        if (!event)
            throw DemoFailure(std::string("no ") + what + " within " + std::to_string(totalSeconds) + " s");
        return *event;
    }

    static DemoFailure unexpected(const EchoEvent& event, const char* what)
    {
        return DemoFailure(std::string("expected ") + what + ", got \"" + event.line() + "\"");
    }

    void awaitConnection(const char* what)
    {
        awaitEvent(EchoEvent::connected, what);
        if (connections++)
            ++reconnections;
    }

    // Each text as a request under the next odd id, and its reply.
    void exchange(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            const uint32_t msgId = 2 * requests + 1;
            if (!client->ask(msgId, text))
                throw DemoFailure("the request was not sent: the connection is not up");
            ++requests;
            say("  request %2u: \"%s\"\n", msgId, text);
            const EchoEvent reply = awaitEvent(EchoEvent::reply, "reply");
            ++replies;
            say("  reply   %2u: \"%s\"\n", reply.id, reply.text.c_str());
        }
    }

    EchoDemoCleanup& cleanup;
    const Deadline deadline{totalSeconds};
    std::optional<EchoServerChild> server;
    std::optional<EchoClient> client;
    unsigned serversStarted = 0;
    unsigned connections = 0;
    unsigned requests = 0;
    unsigned replies = 0;
    unsigned restarts = 0;
    unsigned reconnections = 0;
    bool finished = false;
};

void reportFailure(const char* what, EchoDemoCleanup& cleanup)
{
    fprintf(stderr, "echodemo: failed: %s\n", what);
    fprintf(stderr, "echodemo: the logs of this run are kept (the key and the settings are removed):\n");
    for (const std::string& log : cleanup.keepLogs())
        fprintf(stderr, "  %s\n", log.c_str());
}

int runDemo()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::optional<EchoDemoCleanup> cleanup;
    cleanup.emplace(PIpcFolder::folder().c_str());
    {
        auto held = cleanup->hold();
        PLogInit(new PLogFile(cleanup->file("echodemo.log").c_str(), PLogFile::flagTime));
    }
    int status = 1;
    bool outputClosed = false;
    try {
        DemoRun run(*cleanup);
        try {
            run.run();
            status = 0;
        } catch (const PError& e) {
            reportFailure(e.message(), *cleanup);
        } catch (const std::exception& e) {
            reportFailure(e.what(), *cleanup);
        }
        run.summary();
    } catch (const OutputClosed&) {
        outputClosed = true;
    }
    PLogDestroy();
    cleanup.reset();
    // Ended as a program that writes to a closed pipe without cleaning up is.
    if (outputClosed)
        EchoDemoCleanup::endBySignal(SIGPIPE);
    return status;
}

int runServer(const char* settingsFile, const char* portText)
{
    // The log goes to standard output, which the demo keeps in a file of its private folder.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    PLogInit(new PLogFile(nullptr, PLogFile::flagStdout | PLogFile::flagTime));
    ServerSettings settings = ServerSettings::load(settingsFile);
    EchoServerProcess::Config config;
    config.tls = true;
    config.port = portText ? atoi(portText) : 0;
    config.certificateFile = settings.certificateFile;
    config.keyFile = settings.keyFile;
    config.user = settings.user;
    config.password = settings.password;
    settings.wipe();
    // Started by hand, nobody waits for the port on its descriptor.
    const int portFd = fcntl(EchoServerChild::portDescriptor, F_GETFD) >= 0 ? EchoServerChild::portDescriptor : -1;
    const int status = EchoServerProcess::runUntilSignalled(config, portFd);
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
        return runDemo();
    }
    catch (const PError& e) {
        fprintf(stderr, "echodemo: failed: %s\n", e.message());
    }
    catch (const std::exception& e) {
        fprintf(stderr, "echodemo: failed: %s\n", e.what());
    }
    return 1;
}
