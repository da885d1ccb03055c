#ifndef engine_fileutils_h_included
#define engine_fileutils_h_included

#include <string>

namespace cocos2d
{
// The engine's file lookup. Each named file context has an instance of its own; the engine asks
// getInstance() for the current context's. Main thread only.
class FileUtils
{
public:
    virtual ~FileUtils() = default;
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // The current context's instance, created on first use.
    static FileUtils* getInstance();

protected:
    FileUtils() = default;
};

// The desktop file lookup.
class FileUtilsApple : public FileUtils
{
};
}

// The name of the current file context; the empty name is the default context. The reference
// stays bound to the one process-wide name, which the next switch replaces.
const std::string& currentFileUtilsContext();
// Makes the named context current: the current instance is parked under the old name and the
// instance parked under the new name (none for a name never used) becomes current.
void selectFileUtilsContext(const std::string& name);

#endif
