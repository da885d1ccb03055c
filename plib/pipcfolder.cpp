#include "plib/pipcfolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plib/perror.h"

namespace
{
PString folderPath()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return formatString("%s/Kestrune", runtime);
    return formatString("/tmp/Kestrune-%u", static_cast<unsigned>(geteuid()));
}

// 0 once path is a folder of this user with mode 0700, else the errno.
int makePrivate(const char* path)
{
    if (mkdir(path, 0700) != 0 && errno != EEXIST)
        return errno;
    int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return errno;
    struct stat st;
    int err = 0;
    if (fstat(dir, &st) != 0)
        err = errno;
    else if (st.st_uid != geteuid())
        err = EPERM;
    else if ((st.st_mode & 07777) != 0700 && fchmod(dir, 0700) != 0)
        err = errno;
    close(dir);
    return err;
}
}

PString PIpcFolder::folder()
{
    PString path = folderPath();
    if (int err = makePrivate(path.c_str()))
        throw PSystemError(formatString("Unable to create IPC folder %s", path.c_str()).c_str(), err);
    return path;
}

PString PIpcFolder::path(const char* name)
{
    PString path = folder();
    return path.appendChar('/').append(name);
}

int PIpcFolder::clearPath(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (st.st_uid != geteuid())
        return EEXIST;
    if (unlink(path) != 0 && errno != ENOENT)
        return errno;
    return 0;
}
