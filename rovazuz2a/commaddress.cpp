#include "rovazuz2a/commaddress.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "plib/perror.h"
#include "plib/psocket.h"

namespace
{
bool hasPrefix(const char* address, const char* prefix)
{
    return PString::startsWith(address, prefix, strlen(prefix));
}
} // namespace

bool CommHostPortScheme::isMyAddress(const char* address) const
{
    return hasPrefix(address, prefix);
}

void CommHostPortScheme::parseAddress(PString& host, int& port, const char* address) const
{
    PASSERT(isMyAddress(address));
    const char* rest = address + strlen(prefix);
    const char* colon = strchr(rest, ':');
    // A missing port would leave the caller's value, connecting somewhere nobody named.
    if (!colon || !colon[1])
        throw PInternalError(formatString("Address '%s' has no port", address).c_str());
    host.assign(PString(rest, colon));
    port = atoi(colon + 1);
}

void CommHostPortScheme::composeAddress(PString& address, const char* host, int port) const
{
    address.append(prefix).append(host).appendChar(':').appendInt(port);
}

bool CommPathScheme::isMyAddress(const char* address) const
{
    return hasPrefix(address, prefix);
}

void CommPathScheme::parseAddress(PString& path, const char* address) const
{
    PASSERT(isMyAddress(address));
    path.assign(address + strlen(prefix));
}

void CommPathScheme::composeAddress(PString& address, const char* path) const
{
    address.append(prefix).append(path);
}

namespace
{
// Ends a line found at newline: cursor past it, one trailing carriage return of the line removed.
bool endLine(PString& line, const char*& cursor, const char* newline)
{
    cursor = newline + 1;
    if (PString::endsWith(line.c_str(), "\r", 1))
        line = PString(line.c_str(), static_cast<int>(line.length() - 1));
    return true;
}
} // namespace

bool readLine(PString& line, const char*& cursor, long available)
{
    if (available <= 0)
        return false;
    const char* newline = static_cast<const char*>(memchr(cursor, '\n', static_cast<size_t>(available)));
    const char* end = newline ? newline : cursor + available;
    line.appendN(cursor, end - cursor);
    if (newline)
        return endLine(line, cursor, newline);
    cursor = end;
    return false;
}

bool readLineToNul(PString& line, const char*& cursor)
{
    const char* end = cursor + strcspn(cursor, "\n");
    line.appendN(cursor, end - cursor);
    if (*end == '\n')
        return endLine(line, cursor, end);
    cursor = end;
    return false;
}

void CommSocketLineReader::readLine(PString& out)
{
    PString line;
    for (;;) {
        const char* begin = buffer + position;
        const char* newline = static_cast<const char*>(memchr(begin, '\n', static_cast<size_t>(count)));
        const char* end = newline ? newline : begin + count;
        for (const char* c = begin; c < end; ++c)
            if (*c)
                line.appendChar(*c);
        if (newline) {
            count -= static_cast<int>(newline + 1 - begin);
            position = count ? static_cast<int>(newline + 1 - buffer) : 0;
            if (PString::endsWith(line.c_str(), "\r", 1))
                line = PString(line.c_str(), static_cast<int>(line.length() - 1));
            out = std::move(line);
            return;
        }
        position = 0;
        count = 0;
        size_t got;
        if (timeoutMs == 0)
            got = socket.recv(buffer, bufferSize);
        else if ((got = socket.recvTimeout(buffer, bufferSize, timeoutMs)) == 0)
            throw PSystemError("Socket time out", 0);
        count = static_cast<int>(got);
    }
}
