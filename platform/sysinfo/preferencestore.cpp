#include "platform/sysinfo/preferencestore.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr size_t maxStoreBytes = 64 * 1024; // far above what the stores hold; larger files are not read
constexpr const char* sharedSuffix = ".shared";
constexpr const char* preferencesSuffix = ".prefs";

using Entries = std::vector<std::pair<std::string, std::string>>;

class Fd
{
public:
    explicit Fd(int fd_ = -1) : fd(fd_) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // Closes now and reports whether the close succeeded.
    bool closeNow()
    {
        int done = close(fd);
        fd = -1;
        return done == 0;
    }

private:
    int fd;
};

bool isFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Creates every missing folder of an absolute path, private to the user as configuration folders are.
bool makeFolders(const std::string& path)
{
    for (size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            return true;
    }
}

// The application folder, checked to be a real folder of this user; with create it is made when
// missing and its permissions are narrowed to the user.
Fd openAppFolder(bool create)
{
    std::string root = sysinfo::configFolder();
    if (root.empty() || (create && !makeFolders(root)))
        return Fd();
    Fd rootFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid() || (create && mkdirat(rootFd.get(), sysinfo::appFolderName, 0700) != 0 && errno != EEXIST))
        return Fd();
    Fd fd(openat(rootFd.get(), sysinfo::appFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_uid != geteuid())
        return Fd();
    if (create && (st.st_mode & 077) && fchmod(fd.get(), 0700) != 0)
        return Fd();
    return fd;
}

std::optional<std::string> readFile(int dirFd, const std::string& name)
{
    Fd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(maxStoreBytes))
        return std::nullopt;
    std::string data(maxStoreBytes + 1, '\0');
    size_t used = 0;
    for (;;) {
        ssize_t n = read(fd.get(), data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
        if (used > maxStoreBytes)
            return std::nullopt;
    }
    data.resize(used);
    return data;
}

// Lines "key=value"; a line without '=' is skipped.
Entries parse(const std::string& data)
{
    Entries entries;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        pos = end + 1;
    }
    return entries;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A fresh 0600 file beside name, created without following a link; its name goes to tmp.
Fd createTemporary(int dirFd, const std::string& name, std::string& tmp)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = name + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        Fd fd(openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return Fd();
}

bool replaceFile(int dirFd, const std::string& name, const std::string& data)
{
    std::string tmp;
    Fd fd = createTemporary(dirFd, name, tmp);
    if (!fd.valid())
        return false;
    bool ok = writeAll(fd.get(), data) && fsync(fd.get()) == 0;
    ok = fd.closeNow() && ok;
    // rename replaces a link at the name itself, never what it points to.
    if (ok && renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) == 0) {
        fsync(dirFd);
        return true;
    }
    unlinkat(dirFd, tmp.c_str(), 0);
    return false;
}

std::optional<std::string> readValue(const std::string& key, const std::string& domain, const char* suffix)
{
    if (!isFileName(domain))
        return std::nullopt;
    Fd dir = openAppFolder(false);
    if (!dir.valid())
        return std::nullopt;
    std::optional<std::string> data = readFile(dir.get(), domain + suffix);
    if (!data)
        return std::nullopt;
    for (const auto& [k, v] : parse(*data))
        if (k == key)
            return v;
    return std::nullopt;
}

bool writeValue(const std::string& key, const std::optional<std::string>& value, const std::string& domain,
                const char* suffix)
{
    if (!isFileName(domain) || key.empty() || key.find_first_of("=\n") != std::string::npos ||
        (value && value->find('\n') != std::string::npos))
        return false;
    Fd dir = openAppFolder(true);
    if (!dir.valid())
        return false;
    std::string name = domain + suffix;
    // A missing or unreadable store starts empty.
    Entries entries = parse(readFile(dir.get(), name).value_or(""));
    std::string data;
    bool set = false;
    for (const auto& [k, v] : entries) {
        if (k == key) {
            if (!value || set)
                continue;
            data += k + "=" + *value + "\n";
            set = true;
        } else {
            data += k + "=" + v + "\n";
        }
    }
    if (value && !set)
        data += key + "=" + *value + "\n";
    return replaceFile(dir.get(), name, data);
}
}

std::string sysinfo::configFolder()
{
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = getenv("HOME");
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if ((!home || *home != '/') && getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        home = found->pw_dir;
    if (!home || *home != '/')
        return "";
    return std::string(home) + "/.config";
}

std::optional<std::string> sysinfo::readSharedPlistValue(const std::string& key, const std::string& domain)
{
    return readValue(key, domain, sharedSuffix);
}

bool sysinfo::writeSharedPlistValue(const std::string& key, const std::optional<std::string>& value,
                                    const std::string& domain)
{
    return writeValue(key, value, domain, sharedSuffix);
}

std::optional<std::string> sysinfo::readPreferenceValue(const std::string& key, const std::string& domain)
{
    return readValue(key, domain, preferencesSuffix);
}

bool sysinfo::writePreferenceValue(const std::string& key, const std::optional<std::string>& value,
                                   const std::string& domain)
{
    return writeValue(key, value, domain, preferencesSuffix);
}
