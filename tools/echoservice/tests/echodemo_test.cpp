// The demo binary as a user runs it: to its end, stopped by a signal or a closed output, killed,
// or failing; and its server mode started by hand.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/tests/loopbacklistener.h"
#include "tools/serverkit/servercertificates.h"
#include "tools/serverkit/serversettings.h"

extern char** environ;

namespace
{
constexpr int lineLimitMs = 60000; // the demo's own limit for the whole run
constexpr int exitLimitMs = 30000;

std::string folderOf(const LogTestDir& dir)
{
    return std::filesystem::path(dir.path("x")).parent_path().string();
}

// A process this test did not start itself, followed through a pidfd so that its id can't be
// taken by another process meanwhile.
class ProcessHandle
{
public:
    explicit ProcessHandle(pid_t pid)
        : fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))), goneBefore(fd < 0 && errno == ESRCH)
    {
    }
    ~ProcessHandle()
    {
        // One a test found still running is not left behind.
        if (fd >= 0 && !ended(0))
            kill();
        if (fd >= 0)
            close(fd);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // Whether it has ended within waitMs; one that had ended before the handle was made counts.
    bool ended(int waitMs) const
    {
        if (fd < 0)
            return goneBefore;
        pollfd pfd{fd, POLLIN, 0};
        return poll(&pfd, 1, waitMs) == 1;
    }
    void kill() const
    {
        if (fd >= 0)
            syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    }

private:
    const int fd;
    const bool goneBefore;
};

// The echodemo binary with arguments, its runtime folder a temporary one; its standard output
// read line by line, its standard error kept in a file.
class DemoProcess
{
public:
    explicit DemoProcess(const std::vector<std::string>& args = {})
    {
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        output = out[0];
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + folderOf(runtime)};
        for (char** e = environ; *e; ++e)
            if (strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{"echodemo"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, runtime.path("stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        EXPECT_EQ(posix_spawn(&pid, ECHODEMO_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
    }
    ~DemoProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    pid_t id() const { return pid; }

    // The next line of the output that holds part, skipping the others; "" when the output ends
    // first.
    std::string lineWith(const std::string& part)
    {
        for (;;) {
            const size_t end = buffered.find('\n');
            if (end != std::string::npos) {
                const std::string line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                seen += line + "\n";
                if (line.find(part) != std::string::npos)
                    return line;
                continue;
            }
            if (!readMore())
                return "";
        }
    }
    // Everything written to the output until it ended, the lines already taken included.
    std::string allOutput()
    {
        while (readMore()) {
        }
        seen += buffered;
        buffered.clear();
        return seen;
    }
    // As "| head -1" does once it has its line.
    void closeOutput()
    {
        close(output);
        output = -1;
    }
    // The status as waitpid gives it.
    int wait()
    {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        return status;
    }
    std::string errors() const { return readFile(runtime.path("stderr.txt")); }
    // The demo's private folders left in its runtime folder.
    std::vector<std::string> privateFolders() const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path("Kestrune"), ignored))
            if (entry.path().filename().string().rfind("echodemo-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }

private:
    bool readMore()
    {
        if (output < 0)
            return false;
        pollfd pfd{output, POLLIN, 0};
        if (poll(&pfd, 1, lineLimitMs) != 1)
            return false;
        char chunk[4096];
        const ssize_t n = read(output, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffered.append(chunk, static_cast<size_t>(n));
        return true;
    }

    LogTestDir runtime;
    pid_t pid = -1;
    int output = -1;
    std::string buffered;
    std::string seen;
};

// The number after prefix in line.
int numberAfter(const std::string& line, const std::string& prefix)
{
    const size_t at = line.find(prefix);
    return at == std::string::npos ? 0 : atoi(line.c_str() + at + prefix.size());
}

const std::string serverStarted = "Started the server process ";

TEST(EchoDemo, RunsToItsEndSummingUpWhatHappenedAndLeavesNothingBehind)
{
    DemoProcess demo;
    const std::string output = demo.allOutput();
    const int status = demo.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << demo.errors();
    EXPECT_NE(output.find("as \"demo\" with the PPWDSID guard"), std::string::npos) << output;
    // A close without a text shows none.
    EXPECT_NE(output.find("Client: connection closed, code "), std::string::npos) << output;
    EXPECT_EQ(output.find("\"\""), std::string::npos) << output;
    EXPECT_NE(output.find("Summary: 5 requests, 5 replies, 1 server restart, 1 reconnection - OK\n"), std::string::npos)
        << output;
    // The tree's copy is lost with the server and synchronized again with the new one, in that order.
    size_t at = 0;
    for (const char* line : {"Subscription: the tree \"echo.tree\" is synchronized at revision ",
                             "Subscription: desynchronized at revision ",
                             "Subscription: synchronized again with the restarted publisher, whole tree at revision "}) {
        at = output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
    }
    EXPECT_EQ(demo.privateFolders(), std::vector<std::string>{});
}

// How the demo is stopped early, and the signal it then ends by.
struct StopRow
{
    const char* name;
    int signal;         // sent to the demo; 0: its output is closed instead
    int endingSignal;
};

const StopRow stopRows[] = {
    {"Interrupt", SIGINT, SIGINT},
    {"Terminate", SIGTERM, SIGTERM},
    {"BrokenPipe", SIGPIPE, SIGPIPE},
    {"OutputClosed", 0, SIGPIPE},
};

void PrintTo(const StopRow& row, std::ostream* out)
{
    *out << row.name;
}

class EchoDemoStop : public ::testing::TestWithParam<StopRow>
{
};

TEST_P(EchoDemoStop, LeavesNoServerRunningAndNoKeyOrPasswordOnDisk)
{
    DemoProcess demo;
    const std::string started = demo.lineWith(serverStarted);
    ASSERT_NE(started, "") << demo.allOutput() << demo.errors();
    EXPECT_EQ(demo.privateFolders().size(), 1u);
    ProcessHandle server(numberAfter(started, serverStarted));
    if (GetParam().signal)
        kill(demo.id(), GetParam().signal);
    else
        demo.closeOutput();
    const int status = demo.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().endingSignal) << status;
    EXPECT_TRUE(server.ended(0));
    EXPECT_EQ(demo.privateFolders(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, EchoDemoStop, ::testing::ValuesIn(stopRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EchoDemo, ItsServerEndsWhenTheDemoIsKilled)
{
    DemoProcess demo;
    const std::string started = demo.lineWith(serverStarted);
    ASSERT_NE(started, "") << demo.allOutput() << demo.errors();
    ProcessHandle server(numberAfter(started, serverStarted));
    kill(demo.id(), SIGKILL);
    demo.wait();
    EXPECT_TRUE(server.ended(exitLimitMs));
}

// A socket listening on 127.0.0.1 at a given port, as another program holding it would.
class PortHolder
{
public:
    explicit PortHolder(int port)
    {
        sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        holding = sock >= 0 && setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                  bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(sock, 8) == 0;
    }
    ~PortHolder()
    {
        if (sock >= 0)
            close(sock);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool holding = false;

private:
    int sock = -1;
};

TEST(EchoDemo, AServerThatCannotListenIsReportedWithItsCauseAndLogsWithoutSecrets)
{
    // The port is taken between the kill of the first server and the start of the second, while
    // the demo stands stopped. A demo that had already restarted its server before it stopped
    // leaves nothing to take: that run is stopped and another one tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DemoProcess demo;
        const std::string started = demo.lineWith(serverStarted);
        ASSERT_NE(started, "") << demo.allOutput() << demo.errors();
        const int port = numberAfter(started, "127.0.0.1:");
        ProcessHandle first(numberAfter(started, serverStarted));
        ASSERT_NE(demo.lineWith("Killing the server process "), "") << demo.allOutput();
        kill(demo.id(), SIGSTOP);
        int stopped = 0;
        ASSERT_EQ(waitpid(demo.id(), &stopped, WUNTRACED), demo.id());
        ASSERT_TRUE(WIFSTOPPED(stopped));
        first.kill();
        ASSERT_TRUE(first.ended(exitLimitMs));
        PortHolder taken(port);
        kill(demo.id(), SIGCONT);
        if (!taken.holding)
            continue;

        const std::string output = demo.allOutput();
        const int status = demo.wait();
        const std::string errors = demo.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(errors.find(" ended with status 1 before listening: "), std::string::npos) << errors;
        EXPECT_NE(errors.find("cannot serve on port " + std::to_string(port) + ": Unable to bind socket"),
                  std::string::npos)
            << errors;
        EXPECT_NE(output.find("Summary: 3 requests, 3 replies, 0 server restarts, 0 reconnections - FAILED\n"),
                  std::string::npos)
            << output;

        const std::vector<std::string> folders = demo.privateFolders();
        ASSERT_EQ(folders.size(), 1u);
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folders[0]))
            kept.push_back(entry.path().filename().string());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (std::vector<std::string>{"echodemo.log", "server-1.log", "server-2.log"}));
        for (const std::string& log : kept)
            EXPECT_NE(errors.find("  " + folders[0] + "/" + log + "\n"), std::string::npos) << errors;
        EXPECT_NE(readFile(folders[0] + "/server-2.log").find("Unable to bind socket"), std::string::npos);
        return;
    }
    FAIL() << "the demo restarted its server before it could be stopped, three times";
}

// The server mode, started by hand: no descriptor to report the port on, the log on the output.
class EchoDemoServerByHand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ServerCertificates certificates = makeServerCertificates(folderOf(dir), "localhost");
        ServerSettings settings;
        settings.user = "someone";
        settings.password = "secret";
        settings.certificateFile = certificates.certificateFile;
        settings.keyFile = certificates.keyFile;
        settings.save(settingsFile.c_str());
    }

    LogTestDir dir;
    const std::string settingsFile = dir.path("server.ini");
};

TEST_F(EchoDemoServerByHand, ServesUntilStopped)
{
    DemoProcess server({"server", settingsFile, "0"});
    EXPECT_NE(server.lineWith("EchoServerProcess: serving \"echo\" over TLS on port "), "")
        << server.allOutput() << server.errors();
    kill(server.id(), SIGTERM);
    const int status = server.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << server.allOutput();
}

TEST_F(EchoDemoServerByHand, ATakenPortEndsItWithStatusOneSayingWhy)
{
    LoopbackListener taken;
    DemoProcess server({"server", settingsFile, std::to_string(taken.port())});
    const std::string output = server.allOutput();
    const int status = server.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(output.find("EchoServerProcess: cannot serve on port " + std::to_string(taken.port()) +
                          ": Unable to bind socket"),
              std::string::npos)
        << output << server.errors();
}
} // namespace
