#include "engine/fileutils.h"

#include <map>
#include <memory>

namespace
{
struct FileContexts
{
    std::unique_ptr<cocos2d::FileUtils> current;
    std::string currentName;
    // The instances of the contexts that are not current; the current name's entry holds null.
    std::map<std::string, std::unique_ptr<cocos2d::FileUtils>> parked;
};

FileContexts& fileContexts()
{
    static FileContexts contexts;
    return contexts;
}
}

namespace cocos2d
{
FileUtils* FileUtils::getInstance()
{
    FileContexts& contexts = fileContexts();
    if (!contexts.current)
        contexts.current = std::make_unique<FileUtilsApple>();
    return contexts.current.get();
}
}

const std::string& currentFileUtilsContext()
{
    return fileContexts().currentName;
}

void selectFileUtilsContext(const std::string& name)
{
    FileContexts& contexts = fileContexts();
    if (name == contexts.currentName)
        return;
    contexts.parked[contexts.currentName] = std::move(contexts.current);
    contexts.currentName = name;
    contexts.current = std::move(contexts.parked[name]);
}
