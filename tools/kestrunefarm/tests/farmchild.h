#ifndef tools_kestrunefarm_tests_farmchild_h_included
#define tools_kestrunefarm_tests_farmchild_h_included

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tools/serverkit/servercertificates.h"
#include "tools/serverkit/serversettings.h"

// The farm program (KESTRUNEFARM_BINARY) as a child process of a test, started with posix_spawn
// (safe in a process that runs threads): its output goes to a log file, its port comes back on
// descriptor 3. Killed and reaped at destruction when still running.
class FarmChild
{
public:
    static constexpr int portWaitMs = 30000;

    FarmChild(const std::string& settingsFile, std::string logFile_) : logFile(std::move(logFile_))
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        const char* const argv[] = {KESTRUNEFARM_BINARY, settingsFile.c_str(), nullptr};
        const int spawned = posix_spawn(&pid, KESTRUNEFARM_BINARY, &actions, nullptr, const_cast<char* const*>(argv),
                                        environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            pid = -1;
            ADD_FAILURE() << "the farm did not start: " << spawned;
        }
        else
            boundPort = readPort(ends[0]);
        close(ends[0]);
    }
    ~FarmChild()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    FarmChild(const FarmChild&) = delete;
    FarmChild& operator=(const FarmChild&) = delete;

    // The port it listens on; 0 when it ended or did not report one in time.
    int port() const { return boundPort; }
    // SIGTERM (none when 0), then its exit status: the code, or 128 + the signal that ended it.
    int end(int signal = SIGTERM)
    {
        if (pid <= 0)
            return -1;
        if (signal)
            kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string log() const
    {
        std::ifstream in(logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static int readPort(int fd)
    {
        pollfd pfd{fd, POLLIN, 0};
        int32_t port = 0;
        if (poll(&pfd, 1, portWaitMs) != 1 || read(fd, &port, sizeof port) != static_cast<ssize_t>(sizeof port))
            return 0;
        return port;
    }

    const std::string logFile;
    pid_t pid = -1;
    int boundPort = 0;
};

// The TLS side of a farm that a test runs: its certificates, made in a new folder, the server
// section of its settings file, and what a client needs to reach and trust it.
class FarmTls
{
public:
    explicit FarmTls(const std::string& certFolder)
    {
        EXPECT_EQ(mkdir(certFolder.c_str(), 0700), 0) << certFolder;
        certs = makeServerCertificates(certFolder, "static");
    }

    // Writes the server section to the file: these certificates, the user and password that the
    // farm's log-in guards accept.
    void saveSettings(const std::string& file, const char* user, const char* password) const
    {
        ServerSettings settings;
        settings.user = user;
        settings.password = password;
        settings.certificateFile = certs.certificateFile;
        settings.keyFile = certs.keyFile;
        settings.save(file.c_str());
    }
    // The client's application ini naming the farm at the port as its only server, then the further
    // sections.
    static std::string clientAppIni(int port, const std::string& moreSections = "")
    {
        return "[App]\nModule=KestruneBE\n[ConnectR]\nhost0=127.0.0.1\nport0=" + std::to_string(port) +
               "\n[Theme]\nLobby=default\nTable=default\n[Config]\nBackSize=60x80\n" + moreSections;
    }
    // The farm's CA as the client's one trust anchor in the resources folder.
    void trustIn(const std::string& resources) const
    {
        std::filesystem::create_directories(resources + "/certs");
        std::filesystem::copy_file(certs.caFile, resources + "/certs/farm-ca.pem");
    }

    ServerCertificates certs;
};

#endif
