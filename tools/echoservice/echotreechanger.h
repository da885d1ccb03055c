#ifndef tools_echoservice_echotreechanger_h_included
#define tools_echoservice_echotreechanger_h_included

#include <cstdint>
#include <random>
#include <string>

#include "rovazuz2a/commsrvsubscr.h"

// The channel under which the echo object publishes its tree, and the seed of its changes.
inline constexpr const char* echoTreeChannel = "echo.tree";
inline constexpr uint32_t echoTreeSeed = 20261217;

// The changes the echo service makes to its published tree: a sequence fixed by its seed, each
// step exactly one revision (an append, update or removal of a node or a leaf somewhere in the
// tree, now and then with an attachment), elements at most maxDepth levels below the root. A
// second changer with the same seed, applied to a fresh publisher, rebuilds the same tree.
class EchoTreeChanger
{
public:
    explicit EchoTreeChanger(uint32_t seed, int maxDepth_ = CommServerPublisher::maxElementDepth)
        : rng(seed), maxDepth(maxDepth_)
    {
    }

    // One change, written into update when it is active.
    void change(CommServerPublisher& tree, CommServerPublisher::UpdateMsg* update);
    // count changes, each posted as its own update.
    void changeAndPost(CommServerPublisher& tree, int count);

    uint32_t steps() const { return step; }

private:
    std::mt19937 rng;
    const int maxDepth;
    uint32_t step = 0;
};

#endif
