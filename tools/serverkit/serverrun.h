#ifndef tools_serverkit_serverrun_h_included
#define tools_serverkit_serverrun_h_included

#include <functional>

// The body of a server process. Blocks SIGTERM and SIGINT before any thread starts, then calls
// serve, which starts its server and calls the wait it is given with the bound port: the wait
// writes the port (4 bytes, host order) to readyFd (none when -1) and returns once one of those
// signals came; serve then stops its server. 0 on a clean stop; non-zero, with "<who>: cannot
// serve on port <askedPort>: <error>" logged, when serve raised.
using ServerSignalWait = std::function<void(int boundPort)>;
int runServerUntilSignalled(const char* who, int askedPort, int readyFd,
                            const std::function<void(const ServerSignalWait&)>& serve);

#endif
