#ifndef plib_pposix_h_included
#define plib_pposix_h_included

#include <pthread.h>

void initRecursiveMutex(pthread_mutex_t* mutex);
// Waits for fd to become readable: 0 on an event, -2 on time-out, -1 on any other error.
int waitReadable(int fd, int timeoutMs);

#endif
