#ifndef plib_pposix_h_included
#define plib_pposix_h_included

#include <pthread.h>

void initRecursiveMutex(pthread_mutex_t* mutex);
// Waits for fd to become readable through the clock seam (pollRestarting): 0 on an event, -2 on
// time-out, -1 on any other error.
int waitReadable(int fd, int timeoutMs);
// A vizu: a pipe used as a wake-up, both ends non-blocking and close-on-exec.
// Raises PSystemError "Unable to create vizu" when the pipe cannot be made.
void createVizu(int& readFd, int& writeFd);

#endif
