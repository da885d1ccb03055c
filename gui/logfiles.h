#ifndef gui_logfiles_h_included
#define gui_logfiles_h_included

#include <cstddef>
#include <string>

// The files of the log archive.
namespace LogFiles
{
// The log folder's files, in the order they are packed.
inline constexpr const char* logFolderFiles[] = {
    "Kestrune.log",
    "Kestrune.log.0",
    "Kestrune.log.1",
    "NetworkStatusReport.log",
    "KestruneOnlineUpdate.log.0",
    "KestruneOnlineUpdate.log.1",
    "KestruneBrowse.log.0",
    "KestruneBrowse.log.1",
};

// user.ini as the archive carries it: its lines as read (CR and NUL dropped, each ended by LF)
// but the encoded password, key PWD of section User, whose key material reaches the servers with
// every log-in.
std::string userIniWithoutPassword(const char* data, size_t length);
}

#endif
