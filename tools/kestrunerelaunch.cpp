// kestrunerelaunch <pid> <client> [client arguments...]
// Waits until the process pid has ended (polling every 0.2 s, at most 3000 times), then starts the
// client with its arguments. Run by a client that ends for a relaunch; it never uses a shell.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: kestrunerelaunch <pid> <client> [arguments...]\n");
        return 1;
    }
    char* end = nullptr;
    const long pid = strtol(argv[1], &end, 10);
    if (*end != 0 || pid <= 0) {
        fprintf(stderr, "kestrunerelaunch: bad process id '%s'\n", argv[1]);
        return 1;
    }
    bool ended = false;
    for (int poll = 0; poll < 3000 && !ended; ++poll) {
        ended = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (!ended) {
            const timespec slice{0, 200000000};
            nanosleep(&slice, nullptr);
        }
    }
    if (!ended)
        return 2;
    execv(argv[2], argv + 2);
    perror("kestrunerelaunch");
    return 1;
}
