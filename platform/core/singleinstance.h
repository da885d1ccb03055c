#ifndef platform_core_singleinstance_h_included
#define platform_core_singleinstance_h_included

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform
{
// One running copy of the program per user: the first copy holds a lock file in the user's private
// folder and listens on a unix socket beside it; a later copy finds the lock taken and hands its
// start link to the first copy over the socket. Both ends check that the peer is the same user.
class SingleInstance
{
public:
    // The longest link a copy hands over; longer ones are cut there.
    static constexpr size_t maxLinkLength = 4096;
    // Called on the listener's own thread with each link a later copy handed over ("" for none);
    // must not throw.
    using LinkHandler = std::function<void(const std::string& link)>;

    // Takes "<folder>/<name>.lock" and listens on "<folder>/<name>.sock"; null when another copy
    // holds the lock. std::system_error when the files or the socket cannot be made.
    static std::unique_ptr<SingleInstance> acquire(const std::string& folder, const std::string& name,
                                                   LinkHandler onLink);
    // Hands the link to the copy that holds the lock; false when none could be reached or it is
    // another user's.
    static bool handOver(const std::string& folder, const std::string& name, const std::string& link);

    // Stops listening, removes the socket and lets the lock go.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    SingleInstance(int lockFd_, int listenFd_, int stopFd_, std::string socketPath_, LinkHandler onLink_);
    void _listen();
    void _serve(int connection);

    const int lockFd;
    const int listenFd;
    const int stopFd; // an eventfd that ends the listener
    const std::string socketPath;
    const LinkHandler onLink;
    std::thread listener;
};
}

#endif
