#ifndef plib_pdirectory_h_included
#define plib_pdirectory_h_included

#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>

#include "plib/pstring.h"

class PStringEncoding;

// One listed entry. Times are whole seconds since 1970 (UTC), cut toward zero.
struct PDirectoryEntry
{
    bool isDirectory = false;
    int64_t modificationTime = 0;
    int64_t creationTime = 0;
    PString name; // in the lister's encoding
    uint64_t size = 0; // 0 for a folder
};

// Lists the entries that lie directly in one folder, or describes one path, and offers static
// file operations. Paths and names are texts in the given encoding (null: the client's usual text
// form for paths, the file system's own bytes for names). File-system failures are logged and
// reported as false or 0, never thrown. A lister belongs to one thread at a time; the static
// operations may run on any thread.
class PDirectory
{
public:
    // The encoding is not owned and must outlive the object.
    explicit PDirectory(const PStringEncoding* encoding = nullptr);
    ~PDirectory();
    PDirectory(const PDirectory&) = delete;
    PDirectory& operator=(const PDirectory&) = delete;

    // Lists the folder and moves to its first entry; false when nothing was listed. Entries come
    // in the file system's order, folders as one entry each (their contents are not listed).
    bool first(const char* dir);
    // The same, listing only names that begin with prefix and end with suffix, letter case
    // ignored; a null or empty prefix or suffix, or "*", places no condition.
    bool firstMatching(const char* dir, const char* prefix, const char* suffix);
    // Moves to the next entry; false, keeping the current one, after the last.
    bool next();
    // Makes the current entry describe path itself (its name is the path); false when it does not exist.
    bool file(const char* path);
    void clear();
    // Appends the folder's entries that pass the filters to those still to come.
    void getContents(const char* dir);

    // The current entry; 0, false or empty while there is none.
    void getName(PString& out) const;
    bool isDirectory() const;
    uint64_t getSize() const;
    time_t getModificationTime() const;
    time_t getCreationTime() const;
    // The modification time as local time; true when there is a current entry.
    bool getModificationTm(struct tm& out) const;

    // Creates the folder with every missing parent; true also for an empty path and for a folder
    // that exists already.
    static bool makeDir(const char* path, const PStringEncoding* encoding = nullptr);
    // Removes a file, or a folder with everything in it; false for a path that does not exist.
    static bool removeFile(const char* path, const PStringEncoding* encoding = nullptr);
    static bool fileExists(const char* path, const PStringEncoding* encoding = nullptr);
    // Copy and move replace an existing target only once the new one is complete: a failure
    // leaves the old target as it was. False when the source does not exist or on a failure (logged).
    static bool copyFile(const char* source, const char* target, const PStringEncoding* encoding = nullptr);
    static bool moveFile(const char* source, const char* target, const PStringEncoding* encoding = nullptr);
    // 0 for a path that does not exist.
    static time_t fileModificationTime(const char* path, const PStringEncoding* encoding = nullptr);

private:
    bool _isValid() const { return !current.name.isEmpty(); }
    bool _passes(const char* name) const;

    const PStringEncoding* encoding;
    std::deque<PDirectoryEntry> pending;
    PDirectoryEntry current;
    // Lower-cased UTF-8 forms of the filters.
    std::optional<PString> prefixFilter;
    std::optional<PString> suffixFilter;
};

#endif
