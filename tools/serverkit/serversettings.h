#ifndef tools_serverkit_serversettings_h_included
#define tools_serverkit_serversettings_h_included

#include <string>

// What a tool hands to its server process: the credentials the server checks and the TLS
// files. Kept in an INI file readable by this user only, since it holds the password.
struct ServerSettings
{
    static constexpr const char* sectionName = "server";

    std::string user;
    std::string password;
    std::string certificateFile;
    std::string keyFile;

    // Written whole to a temporary file beside path (mode 0600) and renamed over it. PError on
    // failure, and for a value with a line break or trailing blanks (an INI line can't keep them).
    void save(const char* path) const;
    // PError when the file can't be read or lacks the section, the user or the password.
    static ServerSettings load(const char* path);
    // Overwrites the password's bytes.
    void wipe();
};

#endif
