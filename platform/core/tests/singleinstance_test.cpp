#include "platform/core/singleinstance.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform
{
namespace
{
// A private folder and the links the first copy received, waited for without a fixed sleep.
class SingleInstanceTest : public ::testing::Test
{
protected:
    SingleInstanceTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "single.XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    ~SingleInstanceTest() override { std::filesystem::remove_all(folder); }

    SingleInstance::LinkHandler recorder()
    {
        return [this](const std::string& link) {
            std::lock_guard<std::mutex> lock(mutex);
            links.push_back(link);
            arrived.notify_all();
        };
    }
    std::vector<std::string> waitForLinks(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [&] { return links.size() >= count; });
        return links;
    }

    std::string folder;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> links;
};

TEST_F(SingleInstanceTest, SecondCopyFindsTheFirstAndHandsItsLinkOver)
{
    auto first = SingleInstance::acquire(folder, "kestrune", recorder());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SingleInstance::acquire(folder, "kestrune", recorder()), nullptr);
    EXPECT_TRUE(SingleInstance::handOver(folder, "kestrune", "kestrunebe://table/42"));
    EXPECT_TRUE(SingleInstance::handOver(folder, "kestrune", ""));
    EXPECT_EQ(waitForLinks(2), (std::vector<std::string>{"kestrunebe://table/42", ""}));
    EXPECT_EQ(std::filesystem::status(folder + "/kestrune.sock").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SingleInstanceTest, ALongLinkIsCutAtTheLimitOnBothEnds)
{
    auto first = SingleInstance::acquire(folder, "kestrune", recorder());
    ASSERT_NE(first, nullptr);
    const std::string longLink(SingleInstance::maxLinkLength + 100, 'x');
    EXPECT_TRUE(SingleInstance::handOver(folder, "kestrune", longLink));
    // A peer that sends more than the limit on its own.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s/kestrune.sock", folder.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(send(fd, longLink.data(), longLink.size(), MSG_NOSIGNAL), static_cast<ssize_t>(longLink.size()));
    close(fd);
    const std::string cut(SingleInstance::maxLinkLength, 'x');
    EXPECT_EQ(waitForLinks(2), (std::vector<std::string>{cut, cut}));
}

TEST_F(SingleInstanceTest, TheLockIsFreeAgainOnceTheFirstCopyEnds)
{
    EXPECT_FALSE(SingleInstance::handOver(folder, "kestrune", "nobody listens"));
    auto first = SingleInstance::acquire(folder, "kestrune", recorder());
    ASSERT_NE(first, nullptr);
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(folder + "/kestrune.sock"));
    EXPECT_FALSE(SingleInstance::handOver(folder, "kestrune", "too late"));
    EXPECT_NE(SingleInstance::acquire(folder, "kestrune", recorder()), nullptr);
}

TEST_F(SingleInstanceTest, AnUnusableFolderRaises)
{
    EXPECT_THROW(SingleInstance::acquire(folder + "/missing", "kestrune", recorder()), std::system_error);
    EXPECT_THROW(SingleInstance::acquire(folder + "/" + std::string(120, 'p'), "kestrune", recorder()),
                 std::system_error);
}
}
}
