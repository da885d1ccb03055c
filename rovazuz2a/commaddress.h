#ifndef rovazuz2a_commaddress_h_included
#define rovazuz2a_commaddress_h_included

#include "plib/pstring.h"

class PBaseSocket;

// An address scheme "<prefix>host:port" (the plain TCP and shared-memory links). The prefix is
// compared exactly, letter case included.
class CommHostPortScheme
{
public:
    explicit constexpr CommHostPortScheme(const char* prefix_) : prefix(prefix_) {}

    bool isMyAddress(const char* address) const;
    // Host and port of one of this scheme's addresses. PAssert for another scheme; PInternalError
    // when the port is missing. A port that is not a number reads as 0.
    void parseAddress(PString& host, int& port, const char* address) const;
    // Appends prefix, host, ':' and the port in signed decimal.
    void composeAddress(PString& address, const char* host, int port) const;

    const char* const prefix;
};

// An address scheme "<prefix>path" (unix sockets): everything after the prefix is the path.
class CommPathScheme
{
public:
    explicit constexpr CommPathScheme(const char* prefix_) : prefix(prefix_) {}

    bool isMyAddress(const char* address) const;
    // PAssert for another scheme.
    void parseAddress(PString& path, const char* address) const;
    void composeAddress(PString& address, const char* path) const;

    const char* const prefix;
};

inline constexpr CommHostPortScheme commTcp0Scheme("wyxtcp0://");
inline constexpr CommPathScheme commUnixScheme("wyxunix://");

// Appends to line the text from cursor up to the next newline, reading at most available bytes.
// With a newline: cursor moves past it, one carriage return ending the whole line is removed, true.
// Without: all the bytes are appended, cursor stands after them, false (the next call goes on
// with the same line). available <= 0 changes nothing and gives false.
bool readLine(PString& line, const char*& cursor, long available);
// The same over a zero-terminated text: at the terminator it gives false, cursor on the terminator.
bool readLineToNul(PString& line, const char*& cursor);

// Reads a server's reply lines from a socket, refilling its buffer as needed.
struct CommSocketLineReader
{
    static constexpr int bufferSize = 256;

    // timeoutMs bounds each refill; 0 waits without limit.
    CommSocketLineReader(PBaseSocket& socket_, int timeoutMs_) : socket(socket_), timeoutMs(timeoutMs_) {}

    // Replaces out with the next line, without its LF and one CR before it; zero bytes are dropped.
    // Bytes after the line stay for the next call. PSystemError "Socket time out" when a refill
    // waits longer than timeoutMs, or the socket's own errors; the part of a line gathered is lost.
    void readLine(PString& out);

    PBaseSocket& socket;
    char buffer[bufferSize] = {};
    int position = 0; // first unread byte
    int count = 0;    // unread bytes
    int timeoutMs;
};

#endif
