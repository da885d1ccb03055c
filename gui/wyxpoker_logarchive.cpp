#include "gui/wyxpoker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/zipfilewriter.h"
#include "plib/pfilestream.h"
#include "plib/pfopen.h"
#include "plib/pinitext.h"
#include "plib/plog.h"

namespace
{
// The log folder's files, in the order they are packed.
constexpr const char* logFolderFiles[] = {
    "Kestrune.log",
    "Kestrune.log.0",
    "Kestrune.log.1",
    "NetworkStatusReport.log",
    "KestruneOnlineUpdate.log.0",
    "KestruneOnlineUpdate.log.1",
    "KestruneBrowse.log.0",
    "KestruneBrowse.log.1",
};
constexpr size_t copyChunk = 1024;
constexpr int32_t archiveLevel = 9;

const char* fileNameOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// user.ini as the archive carries it: every line but the encoded password (PWD of section User),
// whose key material reaches the servers with every log-in.
std::string userIniWithoutPassword(FILE* file)
{
    std::string out;
    bool inUser = false;
    auto keep = [&](const std::string& text, int) {
        const PIniText::Line line(text.c_str());
        if (line.isSection()) {
            inUser = PIniText::sameNameAscii(line.sectionName().c_str(), "User");
        } else if (inUser && !line.isComment()) {
            const char* equals = line.findEquals();
            if (equals && PIniText::sameNameAscii(PString(line.begin, equals).c_str(), "PWD"))
                return;
        }
        out.append(text).push_back('\n');
    };
    PIniText::splitFile(file, keep);
    return out;
}

void writeChunks(ZipFileWriter& zip, const std::string& text)
{
    for (size_t done = 0; done < text.size(); done += copyChunk)
        zip.write(text.data() + done, static_cast<int32_t>(std::min(copyChunk, text.size() - done)));
}

void copyChunks(ZipFileWriter& zip, FILE* file)
{
    char chunk[copyChunk];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        zip.write(chunk, static_cast<int32_t>(got));
}
}

void AppModule::collectLogFiles(std::vector<std::pair<PString, PString>>& out)
{
    for (const char* name : logFolderFiles) {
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
        if (strcmp(filePath.c_str(), userIniPath.c_str()) == 0)
            writeChunks(zip, userIniWithoutPassword(file.get()));
        else
            copyChunks(zip, file.get());
        zip.closeSubFile();
    }
    zip.close();
}
