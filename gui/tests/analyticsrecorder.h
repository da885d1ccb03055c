#ifndef gui_tests_analyticsrecorder_h_included
#define gui_tests_analyticsrecorder_h_included

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

// One request as the recorder received it.
struct RecordedHit
{
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool answered = false; // false: closed without an answer

    std::string header(const std::string& name) const
    {
        for (const auto& [key, value] : headers)
            if (key == name)
                return value;
        return "";
    }
};

// The measurement endpoint of the tests: gui/tests/analyticsrecorder.py (copied beside the test
// binary's working folder) run by python3 on a free port of 127.0.0.1, ended in the destructor.
class AnalyticsRecorder
{
public:
    static constexpr int waitLimitMs = 20000;

    AnalyticsRecorder()
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2 failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const char* argv[] = {"python3", "gui/tests/analyticsrecorder.py", nullptr};
        const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        commands = in[1];
        output = out[0];
        if (rc != 0) {
            pid = -1;
            ADD_FAILURE() << "cannot run python3: " << rc;
            return;
        }
        const std::string first = readLine();
        if (first.rfind("listening ", 0) != 0)
            ADD_FAILURE() << "the recorder said '" << first << "'";
        else
            port = std::stoi(first.substr(10));
    }
    ~AnalyticsRecorder()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        close(commands);
        close(output);
    }
    AnalyticsRecorder(const AnalyticsRecorder&) = delete;
    AnalyticsRecorder& operator=(const AnalyticsRecorder&) = delete;

    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port); }

    // The next n requests are closed without an answer.
    void closeNext(int n)
    {
        const std::string command = "close " + std::to_string(n) + "\n";
        ASSERT_EQ(write(commands, command.data(), command.size()), static_cast<ssize_t>(command.size()));
        EXPECT_EQ(readLine(), "ok close " + std::to_string(n));
    }

    // The next count hits, waiting for each.
    std::vector<RecordedHit> takeHits(size_t count)
    {
        std::vector<RecordedHit> hits;
        while (hits.size() < count) {
            RecordedHit hit;
            if (!readHit(hit))
                break;
            hits.push_back(std::move(hit));
        }
        EXPECT_EQ(hits.size(), count);
        return hits;
    }
    // The bodies of the next count hits.
    std::vector<std::string> takeBodies(size_t count)
    {
        std::vector<std::string> bodies;
        for (const RecordedHit& hit : takeHits(count))
            bodies.push_back(hit.body);
        return bodies;
    }
    // True when the recorder has written nothing that was not taken: once the client is idle every
    // request it made has been recorded, since the recorder writes before it answers or closes.
    bool nothingMore() { return !waitReadable(0); }

private:
    bool readHit(RecordedHit& hit)
    {
        std::string line = readLine();
        if (line.rfind("hit ", 0) != 0) {
            ADD_FAILURE() << "expected a hit, the recorder said '" << line << "'";
            return false;
        }
        const size_t space = line.find(' ', 4);
        hit.method = line.substr(4, space - 4);
        hit.path = line.substr(space + 1);
        while ((line = readLine()).rfind("header ", 0) == 0) {
            const size_t colon = line.find(": ");
            hit.headers.emplace_back(line.substr(7, colon - 7), line.substr(colon + 2));
        }
        if (line.rfind("body ", 0) != 0)
            return false;
        hit.body = line.substr(5);
        line = readLine();
        hit.answered = line == "answered 200";
        return hit.answered || line == "closed";
    }

    bool waitReadable(int ms)
    {
        if (!pending.empty() && pending.find('\n') != std::string::npos)
            return true;
        pollfd p{output, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    // The next line without its end; empty when none came within the limit.
    std::string readLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitLimitMs);
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !waitReadable(static_cast<int>(left)))
                return "";
            char buffer[4096];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0)
                return "";
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    pid_t pid = -1;
    int commands = -1;
    int output = -1;
    int port = 0;
    std::string pending;
};

#endif
