#ifndef tools_echoservice_tests_echoservicetestlauncher_h_included
#define tools_echoservice_tests_echoservicetestlauncher_h_included

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "plib/plog.h"
#include "plib/plogfile.h"
#include "tools/echoservice/echoserverprocess.h"

// Echo server processes for the two-process tests. A process that runs threads must not fork
// servers of its own (a lock held by another thread at the fork would stay held in the child), so
// a launcher child is forked while the test process still has one thread, before any test, and
// forks and kills the server processes on command over a pipe. One server runs at a time.
class EchoServerLauncher
{
public:
    // The first call forks the launcher: make it before any thread starts.
    static EchoServerLauncher& instance()
    {
        static EchoServerLauncher launcher;
        return launcher;
    }

    // Starts a server process that logs to logPath and returns its port; 0 when it could not start.
    int start(const EchoServerProcess::Config& config, const std::string& logPath)
    {
        std::string command(1, 's');
        command += config.tls ? '1' : '0';
        appendInt(command, config.port);
        for (const std::string* text :
             {&config.certificateFile, &config.keyFile, &config.user, &config.password, &logPath})
            appendText(command, *text);
        return request(command);
    }
    // Kills the server process with SIGKILL and reaps it.
    void kill() { request("k"); }
    // Stops the server process with SIGTERM; its exit status.
    int stop() { return request("t"); }

private:
    EchoServerLauncher()
    {
        int commands[2];
        int replies[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0)
            throw std::runtime_error("EchoServerLauncher: no pipe");
        launcher = fork();
        if (launcher == 0) {
            close(commands[1]);
            close(replies[0]);
            _exit(serve(commands[0], replies[1]));
        }
        close(commands[0]);
        close(replies[1]);
        commandFd = commands[1];
        replyFd = replies[0];
    }
    ~EchoServerLauncher()
    {
        close(commandFd);
        close(replyFd);
        waitpid(launcher, nullptr, 0);
    }

    static void appendInt(std::string& out, int32_t value) { out.append(reinterpret_cast<char*>(&value), sizeof value); }
    static void appendText(std::string& out, const std::string& text)
    {
        appendInt(out, static_cast<int32_t>(text.size()));
        out += text;
    }
    // Moves size bytes with op (read or write), through interruptions and short transfers.
    template <class Byte, class Op>
    static bool transferAll(int fd, Byte* data, size_t size, Op op)
    {
        while (size) {
            const ssize_t n = op(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    static bool readAll(int fd, void* data, size_t size)
    {
        return transferAll(fd, static_cast<char*>(data), size, ::read);
    }
    static bool writeAll(int fd, const void* data, size_t size)
    {
        return transferAll(fd, static_cast<const char*>(data), size, ::write);
    }
    static bool readInt(int fd, int32_t& value) { return readAll(fd, &value, sizeof value); }
    static bool readText(int fd, std::string& text)
    {
        int32_t size = 0;
        if (!readInt(fd, size) || size < 0)
            return false;
        text.resize(static_cast<size_t>(size));
        return readAll(fd, text.data(), text.size());
    }

    int32_t request(const std::string& command)
    {
        int32_t answer = -1;
        EXPECT_TRUE(writeAll(commandFd, command.data(), command.size()));
        EXPECT_TRUE(readInt(replyFd, answer));
        return answer;
    }

    // The launcher child: one command at a time until the test process closes the pipe.
    static int serve(int commands, int replies)
    {
        pid_t server = -1;
        char op;
        while (readAll(commands, &op, 1)) {
            int32_t answer = 0;
            if (op == 's') {
                char tls;
                EchoServerProcess::Config config;
                int32_t port = 0;
                if (!readAll(commands, &tls, 1) || !readInt(commands, port))
                    break;
                config.tls = tls == '1';
                config.port = port;
                std::string logPath;
                for (std::string* text :
                     {&config.certificateFile, &config.keyFile, &config.user, &config.password, &logPath})
                    if (!readText(commands, *text))
                        return 1;
                server = startServer(config, logPath, commands, replies, answer);
            }
            else if (server > 0) {
                ::kill(server, op == 'k' ? SIGKILL : SIGTERM);
                int status = 0;
                waitpid(server, &status, 0);
                answer = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                server = -1;
            }
            if (!writeAll(replies, &answer, sizeof answer))
                break;
        }
        if (server > 0) {
            ::kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        return 0;
    }

    // Forks a server process; port is its bound port, or 0 when it ended without one.
    static pid_t startServer(const EchoServerProcess::Config& config, const std::string& logPath, int commands,
                             int replies, int32_t& port)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(commands);
            close(replies);
            close(ready[0]);
            PLogInit(new PLogFile(logPath.c_str(), 0));
            _exit(EchoServerProcess::runUntilSignalled(config, ready[1]));
        }
        close(ready[1]);
        if (pid < 0 || !readInt(ready[0], port))
            port = 0;
        close(ready[0]);
        if (pid > 0 && port == 0) {
            waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }

    pid_t launcher = -1;
    int commandFd = -1;
    int replyFd = -1;
};

// Forks the launcher before the first test starts a thread.
class EchoServerLauncherEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { EchoServerLauncher::instance(); }
};

#endif
