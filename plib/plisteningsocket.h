#ifndef plib_plisteningsocket_h_included
#define plib_plisteningsocket_h_included

#include "plib/psocket.h"

// A listening socket that another thread can wake out of a blocking accept: stop() writes one byte
// into the socket's own vizu and closes the socket, and the blocked accept raises
// "socket accept closed". Construction raises "Unable to create vizu" (the socket is closed again).
template <class Socket>
class _PListeningSocket : public Socket
{
public:
    _PListeningSocket();
    // Closes the vizu's read end, its write end, then the socket.
    ~_PListeningSocket();

    // "socket listen failed".
    void listen(int backlog);
    // Called from another thread than the one blocked in accept.
    void stop();

protected:
    // Waits without limit until a connection is waiting and returns the listening descriptor;
    // "socket accept closed" (error 0) once stopped, "socket accept failed" when the wait fails.
    int _waitAcceptable();

private:
    int vizuRead = -1;
    int vizuWrite = -1;
};

// IPv4 listener. Accepted descriptors are close-on-exec; a connection that the peer aborted before
// it was taken is logged and skipped.
class PListeningSocket : public _PListeningSocket<PBaseSocket>
{
public:
    // "socket accept failed".
    void accept(PAcceptedSocket& out);
};

// Unix listener. It only serves the user it runs as: bind() refuses a folder that others can enter,
// and accept() drops a peer of another user (logged) and waits for the next.
class PUnixListeningSocket : public _PListeningSocket<PUnixSocket>
{
public:
    // Replaces an old socket at the path (never any other kind of file); the folder holding the
    // path must be the user's own and closed to everybody else. "Unable to bind Unix socket".
    void bind(const char* path);
    // "socket accept failed".
    void accept(PAcceptedSocket& out);
};

#endif
