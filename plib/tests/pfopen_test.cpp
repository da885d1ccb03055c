#include "plib/pfopen.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pstring.h"
#include "plib/pstringencoding.h"
#include "plib/tests/plogtestutil.h"

namespace
{
const PStringEncodingUtf8 utf8;
const PStringEncodingWin1252 win1252;
const PStringEncodingPStringX pstringx;

class PFopen : public testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.path(name.c_str()); }
    bool exists(const std::string& rawName) const { return access(path(rawName).c_str(), F_OK) == 0; }
    size_t fileCount() const
    {
        std::filesystem::directory_iterator files(path("")), end;
        return std::distance(files, end);
    }
    void create(const std::string& rawName, const char* content) const
    {
        FILE* f = fopen(path(rawName).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(content, f);
        fclose(f);
    }
    static std::string readAll(FILE* f)
    {
        std::string s;
        char buf[64];
        while (size_t n = fread(buf, 1, sizeof(buf), f))
            s.append(buf, n);
        return s;
    }

    LogTestDir dir;
};

bool closeOnExec(FILE* f)
{
    int flags = fcntl(fileno(f), F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC);
}

const char* const callerModes[] = {"rb", "wb", "rt", "wt", "r", "w", "a", "at", "r+b"};
} // namespace

TEST_F(PFopen, EveryModeOpensCloseOnExecWithAndWithoutEncoding)
{
    create("existing", "x");
    for (const PStringEncoding* encoding : {static_cast<const PStringEncoding*>(nullptr),
                                            static_cast<const PStringEncoding*>(&pstringx)}) {
        for (const char* mode : callerModes) {
            FILE* f = plib_fopen(path("existing").c_str(), mode, encoding);
            ASSERT_NE(f, nullptr) << mode;
            EXPECT_TRUE(closeOnExec(f)) << mode << (encoding ? " with encoding" : "");
            fclose(f);
        }
    }
}

TEST_F(PFopen, MissingFileGivesNullWithErrno)
{
    errno = 0;
    EXPECT_EQ(plib_fopen(path("missing").c_str(), "rb", nullptr), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(plib_fopen(path("missing").c_str(), "rb", &utf8), nullptr);
}

TEST_F(PFopen, EncodedPathsOpenTheFileNamedByTheirCharacters)
{
    create("caf\xC3\xA9.txt", "utf8 name");
    struct Row
    {
        const char* name;
        const PStringEncoding* encoding;
        std::string path;
    };
    const Row rows[] = {
        {"PStringXUtf8Form", &pstringx, "\x10" + path("caf\xC3\xA9.txt")},
        {"PStringXWin1252Form", &pstringx, path("caf\xE9.txt")},
        {"Win1252", &win1252, path("caf\xE9.txt")},
        {"Utf8", &utf8, path("caf\xC3\xA9.txt")},
    };
    for (const Row& row : rows) {
        FILE* f = plib_fopen(row.path.c_str(), "rb", row.encoding);
        ASSERT_NE(f, nullptr) << row.name;
        EXPECT_EQ(readAll(f), "utf8 name") << row.name;
        fclose(f);
    }
}

TEST_F(PFopen, WithoutEncodingThePathBytesAreUsedAsTheyAre)
{
    FILE* f = plib_fopen(path("caf\xE9.txt").c_str(), "wb", nullptr);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(exists("caf\xE9.txt"));
    EXPECT_FALSE(exists("caf\xC3\xA9.txt"));
}

TEST_F(PFopen, PathThatDoesNotDecodeOpensNothing)
{
    // Cutting the path at the bad byte would open "report" instead.
    create("report", "other file");
    errno = 0;
    EXPECT_EQ(plib_fopen(path("report\xFF.txt").c_str(), "rb", &utf8), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(plib_fopen(path("report\xFF.txt").c_str(), "wb", &utf8), nullptr);
    EXPECT_EQ(plib_fopen(("\x10" + path("report\xC3")).c_str(), "wb", &pstringx), nullptr);
    EXPECT_EQ(fileCount(), 1u);
}

namespace
{
struct PathRow
{
    const char* name;
    const PStringEncoding* encoding;
    const char* path;
    bool ok;
    const char* fileSystemForm;
};

void PrintTo(const PathRow& row, std::ostream* os)
{
    *os << row.name;
}

const PathRow pathRows[] = {
    {"Ascii", &utf8, "/tmp/a b.txt", true, "/tmp/a b.txt"},
    {"Empty", &pstringx, "", true, ""},
    {"PStringXWin1252Form", &pstringx, "\x80\xE9", true, "\xE2\x82\xAC\xC3\xA9"},
    {"PStringXUtf8Form", &pstringx, "\x10\xE4\xB8\xAD", true, "\xE4\xB8\xAD"},
    // Kept whole: cut to 16 bits it would name U+F600.
    {"BeyondBmpKeptWhole", &pstringx, "\x10\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
    {"Win1252UndefinedSkipped", &win1252, "a\x81" "b", true, "ab"},
    {"Utf8BadByte", &utf8, "a\xFF" "b", false, nullptr},
    {"Utf8CutAtTheEnd", &utf8, "ab\xE4\xB8", false, nullptr},
    {"BeyondUnicode", &utf8, "\xF8\x88\x80\x80\x80", false, nullptr},
};

class PathToFileSystem : public testing::TestWithParam<PathRow>
{
};

TEST_P(PathToFileSystem, GivesUtf8BytesOrFails)
{
    const PathRow& row = GetParam();
    PString out;
    ASSERT_EQ(plib_pathToFileSystem(out, row.path, row.encoding), row.ok);
    if (row.ok) {
        EXPECT_STREQ(out.c_str(), row.fileSystemForm);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PathToFileSystem, testing::ValuesIn(pathRows),
                         [](const testing::TestParamInfo<PathRow>& info) { return info.param.name; });
} // namespace
