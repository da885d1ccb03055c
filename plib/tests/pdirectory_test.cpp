#include "plib/pdirectory.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "plib/plog.h"
#include "plib/pstringencoding.h"
#include "plib/ptime.h"
#include "plib/tests/plogtestutil.h"

namespace
{
namespace fs = std::filesystem;

// A folder for the test's files and a process log to read the lines from.
class PDirectoryTest : public testing::Test
{
protected:
    PDirectoryTest() { PLogInit(new PLogFile(logDir.path("test.log").c_str(), 0)); }
    ~PDirectoryTest() override { PLogDestroy(); }

    std::string path(const std::string& name) const { return dir.path(name.c_str()); }
    std::string root() const { return dir.path(""); }
    std::string log() const { return readFile(logDir.path("test.log")); }
    bool logged(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

    LogTestDir dir;
    LogTestDir logDir;
};

std::vector<std::string> listAll(PDirectory& d, bool found)
{
    std::vector<std::string> names;
    for (bool more = found; more; more = d.next()) {
        PString name;
        d.getName(name);
        names.push_back(name.c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void setTime(const std::string& path, int64_t sec, long nsec)
{
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct FilterRow
{
    const char* name;
    const char* prefix;
    const char* suffix;
    std::vector<std::string> expected;
};

const FilterRow filterRows[] = {
    {"PrefixAndSuffixIgnoringCase", "App_", "crash", {"App_2026-12-16-103107_host.crash", "app_x.CRASH"}},
    {"StarsPlaceNoCondition", "*", "*", {"App_2026-12-16-103107_host.crash", "App_notes.txt", "app_x.CRASH", "sub"}},
    {"NullAndEmptyPlaceNoCondition", nullptr, "", {"App_2026-12-16-103107_host.crash", "App_notes.txt", "app_x.CRASH", "sub"}},
    {"SuffixOnly", nullptr, ".TXT", {"App_notes.txt"}},
    {"PrefixOnly", "APP_2", "*", {"App_2026-12-16-103107_host.crash"}},
    {"WholeNameIsPrefixAndSuffix", "sub", "sub", {"sub"}},
    {"SuffixLongerThanName", nullptr, "x_sub", {}},
    {"NothingMatches", "zzz", nullptr, {}},
};

class PDirectoryFilter : public PDirectoryTest, public testing::WithParamInterface<FilterRow>
{
};

TEST_P(PDirectoryFilter, ListsOnlyDirectEntriesThatMatch)
{
    const FilterRow& row = GetParam();
    for (const char* name : {"App_2026-12-16-103107_host.crash", "app_x.CRASH", "App_notes.txt"})
        writeFile(path(name), "data");
    fs::create_directory(path("sub"));
    writeFile(path("sub/App_inner.crash"), "inner");

    PDirectory d;
    bool found = d.firstMatching(root().c_str(), row.prefix, row.suffix);
    EXPECT_EQ(found, !row.expected.empty());
    EXPECT_EQ(listAll(d, found), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PDirectoryFilter, testing::ValuesIn(filterRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PDirectoryTest, EntriesDescribeFilesAndFolders)
{
    writeFile(path("five"), "12345");
    fs::create_directory(path("folder"));
    writeFile(path("folder/inside"), "not listed");
    setTime(path("five"), 1700000000, 750000000);

    PDirectory d;
    ASSERT_TRUE(d.first(root().c_str()));
    int seen = 0;
    do {
        PString name;
        d.getName(name);
        bool isFolder = strcmp(name.c_str(), "folder") == 0;
        EXPECT_TRUE(isFolder || strcmp(name.c_str(), "five") == 0) << name.c_str();
        EXPECT_EQ(d.isDirectory(), isFolder);
        EXPECT_EQ(d.getSize(), isFolder ? 0u : 5u);
        EXPECT_NE(d.getCreationTime(), 0);
        if (!isFolder) {
            EXPECT_EQ(d.getModificationTime(), 1700000000);
            tm expected{};
            tm got{};
            ASSERT_TRUE(plib_localtime(1700000000, &expected));
            ASSERT_TRUE(d.getModificationTm(got));
            EXPECT_EQ(PLocalTime::compare(got, expected), 0);
        }
        ++seen;
    } while (d.next());
    EXPECT_EQ(seen, 2);

    // After the last entry the last one stays current.
    PString last;
    d.getName(last);
    EXPECT_FALSE(d.next());
    PString still;
    d.getName(still);
    EXPECT_EQ(still, last);
}

TEST_F(PDirectoryTest, NothingListedLeavesNoCurrentEntry)
{
    fs::create_directory(path("empty"));
    writeFile(path("file"), "x");
    PDirectory d;
    for (const std::string& folder : {path("empty"), path("missing"), path("file"), std::string()}) {
        ASSERT_TRUE(d.file(path("file").c_str()));
        EXPECT_FALSE(d.first(folder.c_str())) << folder;
        PString name("stale");
        d.getName(name);
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(d.getSize(), 0u);
        EXPECT_FALSE(d.isDirectory());
        EXPECT_EQ(d.getModificationTime(), 0);
        EXPECT_EQ(d.getCreationTime(), 0);
        tm t{};
        EXPECT_FALSE(d.getModificationTm(t));
        EXPECT_FALSE(d.next());
    }
    EXPECT_FALSE(d.first(nullptr));
}

TEST_F(PDirectoryTest, FileDescribesThePathItself)
{
    writeFile(path("f"), "abc");
    PDirectory d;
    ASSERT_TRUE(d.file(path("f").c_str()));
    PString name;
    d.getName(name);
    EXPECT_EQ(name, path("f").c_str());
    EXPECT_EQ(d.getSize(), 3u);
    EXPECT_FALSE(d.isDirectory());
    EXPECT_FALSE(d.next());

    ASSERT_TRUE(d.file(root().c_str()));
    EXPECT_TRUE(d.isDirectory());
    EXPECT_EQ(d.getSize(), 0u);

    EXPECT_FALSE(d.file(path("missing").c_str()));
    d.getName(name);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(log().find("PDirectory::file"), std::string::npos) << log();
}

struct TimeRow
{
    const char* name;
    int64_t sec;
    long nsec;
    time_t expected;
};

const TimeRow timeRows[] = {
    {"Whole", 1700000000, 0, 1700000000},
    {"FractionCutDown", 1700000000, 999999999, 1700000000},
    {"BeforeEpochCutTowardZero", -2, 500000000, -1},
    {"BeforeEpochWhole", -2, 0, -2},
};

class PDirectoryTime : public PDirectoryTest, public testing::WithParamInterface<TimeRow>
{
};

TEST_P(PDirectoryTime, WholeSecondsTowardZero)
{
    const TimeRow& row = GetParam();
    writeFile(path("f"), "x");
    setTime(path("f"), row.sec, row.nsec);
    EXPECT_EQ(PDirectory::fileModificationTime(path("f").c_str()), row.expected);
    PDirectory d;
    ASSERT_TRUE(d.file(path("f").c_str()));
    EXPECT_EQ(d.getModificationTime(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PDirectoryTime, testing::ValuesIn(timeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PDirectoryTest, FileModificationTimeOfNothingIsZero)
{
    EXPECT_EQ(PDirectory::fileModificationTime(nullptr), 0);
    EXPECT_EQ(PDirectory::fileModificationTime(""), 0);
    EXPECT_EQ(PDirectory::fileModificationTime(path("missing").c_str()), 0);
    EXPECT_EQ(log().find("PDirectory::fileModificationTime"), std::string::npos) << log();
}

TEST_F(PDirectoryTest, UnreadableEntriesAreLoggedAndLeftOut)
{
    writeFile(path("good"), "x");
    fs::create_symlink("loop", path("loop"));
    fs::create_symlink("missing-target", path("dangling"));
    std::string why = "Too many levels of symbolic links (40=0x28)";

    PDirectory d;
    ASSERT_TRUE(d.first(root().c_str()));
    EXPECT_EQ(listAll(d, true), std::vector<std::string>{"good"});
    EXPECT_TRUE(logged("PDirectory::getContents file:[" + path("loop") + "] error:[" + why + "]")) << log();
    EXPECT_EQ(log().find("dangling"), std::string::npos) << log();

    EXPECT_FALSE(d.file(path("loop").c_str()));
    EXPECT_TRUE(logged("PDirectory::file file:[" + path("loop") + "] error:[" + why + "]")) << log();
    EXPECT_EQ(PDirectory::fileModificationTime(path("loop").c_str()), 0);
    EXPECT_TRUE(logged("PDirectory::fileModificationTime path:[" + path("loop") + "] error:[" + why + "]")) << log();
}

TEST_F(PDirectoryTest, MakeDirCreatesEveryLevelOnce)
{
    std::string nested = path("a/b/c");
    EXPECT_TRUE(PDirectory::makeDir(nested.c_str()));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(PDirectory::makeDir(nested.c_str()));
    EXPECT_TRUE(PDirectory::makeDir((nested + "/d/").c_str()));
    EXPECT_TRUE(fs::is_directory(nested + "/d"));
    EXPECT_TRUE(PDirectory::makeDir(""));
    EXPECT_TRUE(PDirectory::makeDir(nullptr));
    EXPECT_EQ(log().find("makeDir"), std::string::npos) << log();
}

struct MakeDirFailRow
{
    const char* name;
    const char* path; // below the test folder, which holds the file "file"
    int error;
};

const MakeDirFailRow makeDirFailRows[] = {
    {"PathIsAFile", "file", EEXIST},
    {"ParentIsAFile", "file/sub/x", ENOTDIR},
};

class PDirectoryMakeDirFail : public PDirectoryTest, public testing::WithParamInterface<MakeDirFailRow>
{
};

TEST_P(PDirectoryMakeDirFail, LogsTheErrorCode)
{
    const MakeDirFailRow& row = GetParam();
    writeFile(path("file"), "x");
    EXPECT_FALSE(PDirectory::makeDir(path(row.path).c_str()));
    EXPECT_TRUE(logged("PDirectory::makeDir error:[" + std::to_string(row.error) + "]")) << log();
    EXPECT_EQ(readFile(path("file")), "x");
}

INSTANTIATE_TEST_SUITE_P(Rows, PDirectoryMakeDirFail, testing::ValuesIn(makeDirFailRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PDirectoryTest, RemoveFileTakesFilesFoldersAndLinksOnly)
{
    writeFile(path("f"), "x");
    fs::create_directories(path("tree/deep/er"));
    writeFile(path("tree/deep/er/leaf"), "x");
    fs::create_directory(path("kept"));
    writeFile(path("kept/precious"), "x");
    fs::create_directory_symlink(path("kept"), path("tree/link"));
    fs::create_directory_symlink(path("kept"), path("toplink"));

    EXPECT_FALSE(PDirectory::removeFile(path("missing").c_str()));
    EXPECT_FALSE(PDirectory::removeFile(nullptr));
    EXPECT_EQ(log().find("removeFile"), std::string::npos) << log();

    EXPECT_TRUE(PDirectory::removeFile(path("f").c_str()));
    EXPECT_TRUE(PDirectory::removeFile(path("tree").c_str()));
    EXPECT_TRUE(PDirectory::removeFile(path("toplink").c_str()));
    EXPECT_FALSE(fs::exists(path("f")));
    EXPECT_FALSE(fs::exists(path("tree")));
    EXPECT_FALSE(fs::is_symlink(path("toplink")));
    EXPECT_EQ(readFile(path("kept/precious")), "x");
}

TEST_F(PDirectoryTest, RemoveFileFailureIsLogged)
{
    // The kernel's own files cannot be removed, not even by the superuser.
    EXPECT_FALSE(PDirectory::removeFile("/proc/version"));
    EXPECT_TRUE(logged("PDirectory::removeFile path:[/proc/version] error:[Operation not permitted (1=0x1)]")) << log();
}

// What a folder holds, as "name=content", "name/", "name->target" and "name|" (anything else) rows, sorted.
std::vector<std::string> contents(const std::string& folder)
{
    std::vector<std::string> rows;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = e.path().lexically_relative(folder).string();
        if (e.is_symlink())
            rows.push_back(rel + "->" + fs::read_symlink(e.path()).string());
        else if (e.is_directory())
            rows.push_back(rel + "/");
        else if (e.is_regular_file())
            rows.push_back(rel + "=" + readFile(e.path().string()));
        else
            rows.push_back(rel + "|");
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

enum class Kind
{
    none,
    file,
    folder
};

void makeItem(const std::string& at, Kind kind, const std::string& text)
{
    if (kind == Kind::file) {
        writeFile(at, text);
    } else if (kind == Kind::folder) {
        fs::create_directory(at);
        writeFile(at + "/in", text);
    }
}

std::vector<std::string> itemRows(const std::string& name, Kind kind, const std::string& text)
{
    if (kind == Kind::folder)
        return {name + "/", name + "/in=" + text};
    return {name + "=" + text};
}

struct ReplaceRow
{
    const char* name;
    bool move;
    Kind source;
    Kind target;
};

const ReplaceRow replaceRows[] = {
    {"CopyFileToNew", false, Kind::file, Kind::none},
    {"CopyFileOverFile", false, Kind::file, Kind::file},
    {"CopyFileOverFolder", false, Kind::file, Kind::folder},
    {"CopyFolderOverFile", false, Kind::folder, Kind::file},
    {"CopyFolderOverFolder", false, Kind::folder, Kind::folder},
    {"MoveFileToNew", true, Kind::file, Kind::none},
    {"MoveFileOverFile", true, Kind::file, Kind::file},
    {"MoveFileOverFolder", true, Kind::file, Kind::folder},
    {"MoveFolderOverFile", true, Kind::folder, Kind::file},
    {"MoveFolderOverFolder", true, Kind::folder, Kind::folder},
};

class PDirectoryReplace : public PDirectoryTest, public testing::WithParamInterface<ReplaceRow>
{
};

TEST_P(PDirectoryReplace, TargetTakesTheSourcesPlace)
{
    const ReplaceRow& row = GetParam();
    makeItem(path("source"), row.source, "new");
    makeItem(path("target"), row.target, "old");
    setTime(path("source"), 1600000000, 0);
    mode_t mode = row.source == Kind::folder ? 0750 : 0640;
    chmod(path("source").c_str(), mode);

    bool done = row.move ? PDirectory::moveFile(path("source").c_str(), path("target").c_str())
                         : PDirectory::copyFile(path("source").c_str(), path("target").c_str());
    EXPECT_TRUE(done) << log();

    std::vector<std::string> expected;
    if (!row.move)
        expected = itemRows("source", row.source, "new");
    for (const std::string& r : itemRows("target", row.source, "new"))
        expected.push_back(r);
    EXPECT_EQ(contents(root()), expected);
    EXPECT_EQ(PDirectory::fileModificationTime(path("target").c_str()), 1600000000);
    struct stat st;
    ASSERT_EQ(stat(path("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
}

INSTANTIATE_TEST_SUITE_P(Rows, PDirectoryReplace, testing::ValuesIn(replaceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PDirectoryTest, MissingSourceLeavesTheTarget)
{
    writeFile(path("target"), "old");
    EXPECT_FALSE(PDirectory::copyFile(path("missing").c_str(), path("target").c_str()));
    EXPECT_FALSE(PDirectory::moveFile(path("missing").c_str(), path("target").c_str()));
    EXPECT_FALSE(PDirectory::copyFile(nullptr, path("target").c_str()));
    EXPECT_FALSE(PDirectory::moveFile("", path("target").c_str()));
    EXPECT_EQ(contents(root()), std::vector<std::string>{"target=old"});
}

TEST_F(PDirectoryTest, FailedCopyKeepsTheOldTarget)
{
    // A pipe cannot be copied, so the copy of the folder fails half-way.
    fs::create_directory(path("source"));
    writeFile(path("source/a"), "new");
    ASSERT_EQ(mkfifo(path("source/pipe").c_str(), 0600), 0);
    writeFile(path("target"), "old");

    EXPECT_FALSE(PDirectory::copyFile(path("source").c_str(), path("target").c_str()));
    EXPECT_EQ(contents(root()), (std::vector<std::string>{"source/", "source/a=new", "source/pipe|", "target=old"}));
    EXPECT_TRUE(logged("PDirectory::copyFile source:[" + path("source") + "] target:[" + path("target") +
                       "] error:[Operation not supported (95=0x5F)]")) << log();
}

TEST_F(PDirectoryTest, CopyOntoItselfLosesNothing)
{
    writeFile(path("f"), "keep");
    EXPECT_TRUE(PDirectory::copyFile(path("f").c_str(), path("f").c_str()));
    EXPECT_TRUE(PDirectory::moveFile(path("f").c_str(), path("f").c_str()));
    EXPECT_EQ(contents(root()), std::vector<std::string>{"f=keep"});
}

TEST_F(PDirectoryTest, FolderIntoItselfIsRefused)
{
    fs::create_directories(path("a/b"));
    writeFile(path("a/b/f"), "x");
    std::vector<std::string> before = contents(root());
    EXPECT_FALSE(PDirectory::copyFile(path("a").c_str(), path("a/b/copy").c_str()));
    EXPECT_FALSE(PDirectory::moveFile(path("a").c_str(), path("a/b/moved").c_str()));
    EXPECT_EQ(contents(root()), before);
    EXPECT_TRUE(logged("PDirectory::copyFile source:[" + path("a") + "] target:[" + path("a/b/copy") +
                       "] error:[Invalid argument (22=0x16)]")) << log();
    EXPECT_TRUE(logged("PDirectory::moveFile source:[" + path("a") + "] target:[" + path("a/b/moved") +
                       "] error:[Invalid argument (22=0x16)]")) << log();
}

TEST_F(PDirectoryTest, CopyKeepsLinksInsideFoldersAsLinks)
{
    fs::create_directory(path("source"));
    writeFile(path("source/f"), "x");
    fs::create_symlink("f", path("source/link"));
    EXPECT_TRUE(PDirectory::copyFile(path("source").c_str(), path("copy").c_str()));
    EXPECT_EQ(contents(path("copy")), (std::vector<std::string>{"f=x", "link->f"}));
}

TEST_F(PDirectoryTest, MoveToAnotherVolume)
{
    std::string other = "/dev/shm/pdirectorytest.XXXXXX";
    if (!mkdtemp(other.data()))
        GTEST_SKIP() << "no /dev/shm";
    struct stat a, b;
    if (stat(other.c_str(), &a) != 0 || stat(root().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same volume";
    }
    fs::create_directory(other + "/source");
    writeFile(other + "/source/in", "new");
    writeFile(path("target"), "old");

    bool moved = PDirectory::moveFile((other + "/source").c_str(), path("target").c_str());
    bool sourceLeft = fs::exists(other + "/source");
    fs::remove_all(other);
    EXPECT_TRUE(moved) << log();
    EXPECT_FALSE(sourceLeft);
    EXPECT_EQ(contents(root()), (std::vector<std::string>{"target/", "target/in=new"}));
}

TEST_F(PDirectoryTest, PathsAndNamesInTheEncoding)
{
    PStringEncodingPStringX pstringx;
    PStringEncodingUtf8 utf8;
    // "café" in Windows-1252 bytes is "café" in UTF-8 on disk.
    std::string cafe1252 = path("caf\xE9");
    std::string cafeUtf8 = path("caf\xC3\xA9");
    EXPECT_TRUE(PDirectory::makeDir(cafe1252.c_str(), &pstringx));
    EXPECT_TRUE(fs::is_directory(cafeUtf8));
    EXPECT_TRUE(PDirectory::fileExists(cafe1252.c_str()));
    EXPECT_TRUE(PDirectory::fileExists(cafeUtf8.c_str(), &utf8));
    writeFile(cafeUtf8 + "/\xC3\x89T\xC3\x89.txt", "x");

    struct Row
    {
        const PStringEncoding* encoding;
        const std::string& folder;
        const char* prefix;
        const char* expected;
    };
    const Row rows[] = {
        {&pstringx, cafe1252, "\xE9t", "\xC9T\xC9.txt"},           // Windows-1252 both ways, É matched by é
        {&utf8, cafeUtf8, "\xC3\xA9t", "\xC3\x89T\xC3\x89.txt"},   // UTF-8 both ways
        {nullptr, cafe1252, "\xE9t", "\xC3\x89T\xC3\x89.txt"},     // the client's text in, file-system bytes out
    };
    for (const Row& row : rows) {
        PDirectory d(row.encoding);
        ASSERT_TRUE(d.firstMatching(row.folder.c_str(), row.prefix, ".TXT"));
        PString name;
        d.getName(name);
        EXPECT_EQ(name, row.expected);
    }

    // A name beyond Windows-1252 comes back in the UTF-8 form of the client's text.
    writeFile(path("\xE2\x82\xAC\xE2\x98\x83"), "x"); // euro sign, snowman
    PDirectory d(&pstringx);
    ASSERT_TRUE(d.firstMatching(root().c_str(), "\x80", nullptr));
    PString name;
    d.getName(name);
    EXPECT_EQ(name, "\x10\xE2\x82\xAC\xE2\x98\x83");
}

TEST_F(PDirectoryTest, PathThatDoesNotDecodeNamesNothing)
{
    // The UTF-8 form of the client's text with a broken sequence: dropping the sequence would
    // name the test folder itself.
    std::string broken = "\x10" + path("\xFF");
    writeFile(path("\xFF"), "not this one");
    EXPECT_FALSE(PDirectory::fileExists(broken.c_str()));
    EXPECT_FALSE(PDirectory::removeFile(broken.c_str()));
    EXPECT_FALSE(PDirectory::makeDir(broken.c_str()));
    EXPECT_TRUE(logged("PDirectory::makeDir error:[22]")) << log();
    writeFile(path("source"), "x");
    EXPECT_FALSE(PDirectory::copyFile(path("source").c_str(), broken.c_str()));
    EXPECT_TRUE(logged("PDirectory::copyFile source:[" + path("source") + "] target:[" + broken +
                       "] error:[Invalid argument (22=0x16)]")) << log();
    EXPECT_EQ(readFile(path("\xFF")), "not this one");
    EXPECT_TRUE(fs::exists(root()));
}
}
