#ifndef platform_core_tests_blockedin_h_included
#define platform_core_tests_blockedin_h_included

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

// True once thread tid of process pid sleeps in the system call numbered call (x86-64 numbers:
// 7 poll, 45 recvfrom, 202 futex, 271 ppoll). The bound only guards against a hang.
inline bool waitUntilBlockedIn(pid_t pid, pid_t tid, std::initializer_list<long> calls)
{
    std::string file = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        long number = -1;
        if (in >> number)
            for (long call : calls)
                if (number == call)
                    return true;
        std::this_thread::yield();
    }
    return false;
}

#endif
