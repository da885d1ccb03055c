#ifndef rovazuz2a_tests_smtptestservers_h_included
#define rovazuz2a_tests_smtptestservers_h_included

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plib/tests/plogtestutil.h"
#include "rovazuz2a/tests/loopbacklistener.h"

// A mail server of our own on 127.0.0.1 that answers its connections one after the other from a
// script and records every byte it receives. Each command's reply is looked up by its first word; RCPT replies may be
// given one per RCPT in order; the data ends at its "." line.
class ScriptedSmtpServer
{
public:
    std::string greeting = "220 scripted ready\r\n";
    std::map<std::string, std::string> replies = {{"HELO", "250 hello\r\n"}, {"MAIL", "250 ok\r\n"},
                                                  {"RCPT", "250 ok\r\n"},  {"DATA", "354 go on\r\n"},
                                                  {"RSET", "250 reset\r\n"}, {"QUIT", "221 bye\r\n"}};
    std::vector<std::string> rcptReplies; // by RCPT number over the connection; "RCPT" after them
    std::vector<std::string> dataReplies; // by mail number; "250 queued\r\n" after them
    bool silent = false;                  // accepts and never answers
    int connections = 1;                  // served one after the other

    ~ScriptedSmtpServer() { stop(); }

    void start()
    {
        thread = std::thread([this] { serve(); });
    }
    // Waits for the connection to end (the client closed it) and returns what it received.
    const std::string& received()
    {
        stop();
        return bytes;
    }
    int port() const { return listener.port(); }

private:
    void stop()
    {
        if (thread.joinable())
            thread.join();
    }

    void serve()
    {
        for (int n = 0; n < connections; ++n) {
            pollfd pfd{listener.fd(), POLLIN, 0};
            if (poll(&pfd, 1, 10000) != 1)
                return;
            const int fd = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            serveConnection(fd);
        }
    }

    void serveConnection(int fd)
    {
        if (!silent)
            send(fd, greeting);
        std::string line;
        bool inData = false;
        size_t rcpts = 0, mails = 0;
        char c;
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 10000) != 1 || ::recv(fd, &c, 1, 0) != 1)
                break;
            bytes.push_back(c);
            line.push_back(c);
            if (c != '\n')
                continue;
            if (silent) {
            } else if (inData) {
                if (line == ".\r\n") {
                    inData = false;
                    send(fd, mails < dataReplies.size() ? dataReplies[mails] : "250 queued\r\n");
                    ++mails;
                }
            } else {
                const std::string word = line.substr(0, line.find_first_of(" \r\n"));
                std::string reply = replies.count(word) ? replies[word] : "500 unknown\r\n";
                if (word == "RCPT" && rcpts < rcptReplies.size())
                    reply = rcptReplies[rcpts];
                rcpts += word == "RCPT";
                inData = word == "DATA" && reply.compare(0, 3, "354") == 0;
                send(fd, reply);
            }
            line.clear();
        }
        close(fd);
    }

    static void send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    LoopbackListener listener;
    std::thread thread;
    std::string bytes;
};

// Debian's aiosmtpd on a port of 127.0.0.1 it chose, storing mail N's envelope (sender, then one
// recipient a line) as "mailN.envelope" and its data as "mailN.data" in a private folder.
class AiosmtpdServer
{
public:
    AiosmtpdServer()
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2 failed";
            return;
        }
        const std::string folder = dir.path("");
        const char* argv[] = {"/usr/bin/python3", "-c", script, folder.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) {
            pid = -1;
            close(out[0]);
            ADD_FAILURE() << "cannot start " << argv[0];
            return;
        }
        std::string line;
        char c;
        pollfd readable{out[0], POLLIN, 0};
        while (poll(&readable, 1, 20000) == 1 && read(out[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        close(out[0]);
        serverPort = atoi(line.c_str());
        if (serverPort <= 0)
            ADD_FAILURE() << "aiosmtpd did not start";
    }
    ~AiosmtpdServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    int port() const { return serverPort; }
    std::string envelope(int n) const { return readFile(dir.path(("mail" + std::to_string(n) + ".envelope").c_str())); }
    std::string data(int n) const { return readFile(dir.path(("mail" + std::to_string(n) + ".data").c_str())); }
    bool stored(int n) const { return fileExists(dir.path(("mail" + std::to_string(n) + ".data").c_str())); }

private:
    static constexpr const char* script = R"(
import asyncio, os, sys
from aiosmtpd.smtp import SMTP
folder = sys.argv[1]
class Store:
    count = 0
    async def handle_DATA(self, server, session, envelope):
        Store.count += 1
        base = os.path.join(folder, "mail%d" % Store.count)
        with open(base + ".envelope", "w") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        with open(base + ".data", "wb") as f:
            f.write(envelope.original_content)
        return "250 OK"
async def main():
    server = await asyncio.get_running_loop().create_server(
        lambda: SMTP(Store(), hostname="localhost", ident="test"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
)";

    LogTestDir dir;
    pid_t pid = -1;
    int serverPort = 0;
};

#endif
