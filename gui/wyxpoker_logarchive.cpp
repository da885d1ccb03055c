#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/logfiles.h"
#include "gui/zipfilewriter.h"
#include "plib/pfilestream.h"
#include "plib/pfopen.h"
#include "plib/pinitext.h"
#include "plib/plog.h"

namespace
{
constexpr size_t copyChunk = 1024;
constexpr int32_t archiveLevel = 100; // the writer's strongest (9)

const char* fileNameOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

template <class Take>
void readChunks(FILE* file, Take&& take)
{
    char chunk[copyChunk];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        take(chunk, got);
}

void writeChunks(ZipFileWriter& zip, const std::string& text)
{
    for (size_t done = 0; done < text.size(); done += copyChunk)
        zip.write(text.data() + done, static_cast<int32_t>(std::min(copyChunk, text.size() - done)));
}
}

void AppModule::collectLogFiles(std::vector<std::pair<PString, PString>>& out)
{
    for (const char* name : LogFiles::logFolderFiles) {
        PString path(logPath);
        out.emplace_back(path.append(name), PString(name));
    }
    out.emplace_back(userIniPath, PString(fileNameOf(userIniPath.c_str())));
}

void AppModule::writeLogArchive(const PString& path)
{
    std::vector<std::pair<PString, PString>> files;
    collectLogFiles(files);
    remove(path.c_str());
    PIniText::FilePtr target(plib_fopen(path.c_str(), "wb"));
    if (!target) {
        PString text("Unable to open ini file '");
        text.append(path).append("'");
        PLog("Unable to open ini file %s", text.c_str());
        return;
    }
    PFileOutputStream out(target.get());
    ZipFileWriter zip(out, archiveLevel);
    for (const auto& [filePath, name] : files) {
        PIniText::FilePtr file(plib_fopen(filePath.c_str(), "rb"));
        if (!file)
            continue;
        zip.openSubFile(name.c_str(), nullptr);
        if (strcmp(filePath.c_str(), userIniPath.c_str()) == 0) {
            std::string text;
            readChunks(file.get(), [&](const char* data, size_t n) { text.append(data, n); });
            writeChunks(zip, LogFiles::userIniWithoutPassword(text.data(), text.size()));
        } else {
            readChunks(file.get(), [&](const char* data, size_t n) { zip.write(data, static_cast<int32_t>(n)); });
        }
        zip.closeSubFile();
    }
    zip.close();
}
