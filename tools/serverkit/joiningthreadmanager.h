#ifndef tools_serverkit_joiningthreadmanager_h_included
#define tools_serverkit_joiningthreadmanager_h_included

#include <vector>

#include "plib/pthread.h"
#include "rovazuz2a/_commtmrw.h"
#include "rovazuz2a/commtmlocal.h"
#include "rovazuz2a/commtmrw.h"

// The managers of the library leave their ended threads detached; this one waits for them, so a
// stopped server leaves no thread behind. Destroyed only once the routing table has terminated.
template <class Manager>
class JoiningThreadManager : public Manager
{
public:
    using Manager::Manager;

    ~JoiningThreadManager() override
    {
        std::vector<PThread*> all;
        {
            PLock lock(this->cs);
            for (const auto& entry : this->threads)
                if (entry.thread)
                    all.push_back(entry.thread.get());
            _addOwnThreads(all);
        }
        for (PThread* thread : all)
            thread->join();
    }

private:
    // The threads a manager keeps outside its thread table.
    void _addOwnThreads(std::vector<PThread*>& all) const;
};

template <>
inline void JoiningThreadManager<CommLocalThreadManager>::_addOwnThreads(std::vector<PThread*>& all) const
{
    for (const auto& thread : retiredThreads)
        all.push_back(thread.get());
}

template <>
inline void JoiningThreadManager<CommRWThreadManager>::_addOwnThreads(std::vector<PThread*>& all) const
{
    for (const auto& thread : acceptThreads)
        all.push_back(thread.get());
    if (connectThread)
        all.push_back(connectThread.get());
}

#endif
