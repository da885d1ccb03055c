#include "plib/plisteningsocket.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <cstring>
#include <future>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"
#include "plib/tests/psockettestutil.h"

namespace
{
// Binds a listener of either kind where a test may: any loopback port, or a socket in a private folder.
void bindSomewhere(PListeningSocket& listener, const LogTestDir&)
{
    listener.bind(0);
}

void bindSomewhere(PUnixListeningSocket& listener, const LogTestDir& dir)
{
    listener.bind(dir.path("sock").c_str());
}

template <class Listener>
class ListeningSocketStop : public testing::Test
{
protected:
    LogTestDir dir;
};

using ListenerKinds = testing::Types<PListeningSocket, PUnixListeningSocket>;
TYPED_TEST_SUITE(ListeningSocketStop, ListenerKinds);

TYPED_TEST(ListeningSocketStop, StopWakesTheBlockedAccept)
{
    TypeParam listener;
    bindSomewhere(listener, this->dir);
    listener.listen(4);
    std::promise<pid_t> acceptorId;
    std::string message;
    std::thread acceptor([&] {
        acceptorId.set_value(gettid());
        message = errorOf([&] {
            PAcceptedSocket accepted;
            listener.accept(accepted);
        });
    });
    ASSERT_TRUE(waitUntilBlockedIn(getpid(), acceptorId.get_future().get(), {7, 271}));
    listener.stop();
    acceptor.join();
    EXPECT_EQ(message, systemErrorText("socket accept closed", 0));
    EXPECT_EQ(listener.getSocket(), -1);
    listener.stop(); // nothing left to stop
}

// A path of exactly length characters in the folder.
std::string pathOfLength(const std::string& folder, size_t length)
{
    return folder + "/" + std::string(length - folder.size() - 1, 's');
}

class UnixSocket : public testing::Test
{
protected:
    // The private folder, without a trailing slash.
    std::string folder() const { return std::filesystem::path(dir.path("x")).parent_path().string(); }

    LogTestDir dir;
};

TEST_F(UnixSocket, ConnectsAndAcceptsInAPrivateFolder)
{
    PUnixListeningSocket listener;
    std::string path = dir.path("sock");
    listener.bind(path.c_str());
    listener.listen(4);
    PUnixSocket client;
    client.connect(path.c_str());
    PAcceptedSocket accepted;
    listener.accept(accepted);
    PUnixSocket peer(accepted);

    EXPECT_STREQ(PBaseSocket::peerAddressText(accepted).c_str(), ""); // the client has no name
    EXPECT_TRUE(PBaseSocket::isLocalPeer(accepted));
    EXPECT_NE(fcntl(accepted.sock, F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(write(client.getSocket(), "hi", 2), 2);
    char buf[2];
    ASSERT_EQ(read(peer.getSocket(), buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "hi");
}

struct BindRow
{
    const char* name;
    // Prepares the folder and returns the path to bind.
    std::string (*prepare)(const std::string& dir);
    int err;
    const char* keptContent; // what a file found at the path must still hold; null for none
};

class UnixSocketBind : public UnixSocket, public testing::WithParamInterface<BindRow>
{
};

const BindRow bindRows[] = {
    {"FreshPath", [](const std::string& dir) { return dir + "/sock"; }, 0, nullptr},
    {"OldSocketReplaced",
     [](const std::string& dir) {
         PUnixListeningSocket old;
         old.bind((dir + "/sock").c_str());
         return dir + "/sock";
     },
     0, nullptr},
    {"OtherFileKept",
     [](const std::string& dir) {
         writeFile(dir + "/sock", "data");
         return dir + "/sock";
     },
     EADDRINUSE, "data"},
    {"LongestPath", [](const std::string& dir) { return pathOfLength(dir, 103); }, 0, nullptr},
    {"PathTooLong", [](const std::string& dir) { return pathOfLength(dir, 104); }, ENAMETOOLONG, nullptr},
    {"EmptyPath", [](const std::string&) { return std::string(); }, EINVAL, nullptr},
    {"FolderOpenToOthers",
     [](const std::string& dir) {
         chmod(dir.c_str(), 0755);
         return dir + "/sock";
     },
     EACCES, nullptr},
    {"FolderMissing", [](const std::string& dir) { return dir + "/none/sock"; }, ENOENT, nullptr},
};

TEST_P(UnixSocketBind, BindsOnlyWhereItIsSafe)
{
    const BindRow& row = GetParam();
    std::string path = row.prepare(folder());
    PUnixListeningSocket listener;
    std::string message = errorOf([&] { listener.bind(path.c_str()); });
    if (row.err) {
        EXPECT_EQ(message, systemErrorText("Unable to bind Unix socket", row.err));
    }
    else {
        ASSERT_EQ(message, "");
        listener.listen(1);
        PUnixSocket client;
        client.connect(path.c_str());
    }
    if (row.keptContent) {
        EXPECT_EQ(readFile(path), row.keptContent);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnixSocketBind, testing::ValuesIn(bindRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnixSocket, ConnectRefusesAPathTooLong)
{
    PUnixSocket client;
    EXPECT_EQ(errorOf([&] { client.connect(pathOfLength(folder(), 104).c_str()); }),
              systemErrorText("Unable to connect", ENAMETOOLONG));
}

TEST_F(UnixSocket, ListenWithoutBindRaises)
{
    PUnixListeningSocket listener;
    EXPECT_EQ(errorOf([&] { listener.listen(1); }), systemErrorText("socket listen failed", EINVAL));
}

TEST_F(UnixSocket, PeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to make";
    std::string logPath = dir.path("log");
    PLogInit(new PLogFile(logPath.c_str(), 0));
    PUnixListeningSocket listener;
    std::string path = dir.path("sock");
    listener.bind(path.c_str());
    listener.listen(4);

    pid_t child = forkChild([&] {
        // Looks up the private path as root but connects as another user: the peer's
        // credentials are its effective user.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size());
        if (fd < 0 || syscall(SYS_setresuid, 0, 65534, 0) != 0)
            return 1;
        syscall(SYS_setfsuid, 0);
        return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 2;
    });
    ASSERT_EQ(exitCode(child), 0);

    PUnixSocket mine;
    mine.connect(path.c_str());
    PAcceptedSocket accepted;
    listener.accept(accepted);
    PUnixSocket peer(accepted);
    ucred cred{};
    socklen_t len = sizeof cred;
    ASSERT_EQ(getsockopt(accepted.sock, SOL_SOCKET, SO_PEERCRED, &cred, &len), 0);
    EXPECT_EQ(cred.pid, getpid());
    EXPECT_NE(readFile(logPath).find("Accept socket: peer user 65534 refused\n"), std::string::npos);
    PLogDestroy();
}
}
