#ifndef plib_tests_pcompresstestutil_h_included
#define plib_tests_pcompresstestutil_h_included

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plib/pzlib.h"

#include "plib/perror.h"
#include "plib/plog.h"
#include "plib/pstream.h"
#include "plib/tests/plogtestutil.h"

// A memory sink that records every write, can pretend to seek, and can fail on demand.
class TestSink : public POutputStream
{
public:
    void write(const void* p, size_t n) override
    {
        if (written + n > failAfter || (n == 1 && failSingleBytes)) {
            if (failOnce)
                failAfter = SIZE_MAX;
            throw PInternalError("disk full");
        }
        if (data.size() < pos + n)
            data.resize(pos + n);
        memcpy(&data[pos], p, n);
        pos += n;
        written += n;
        writes.push_back(n);
    }
    bool isSeekable() override { return seekable; }
    void seek(int offset, int whence) override
    {
        if (failSeek)
            throw PInternalError("no seek here");
        pos = (whence == SEEK_SET ? 0 : whence == SEEK_END ? data.size() : pos) + offset;
    }
    long tell() override { return static_cast<long>(pos); }

    std::string data;
    std::vector<size_t> writes;
    bool seekable = false;
    size_t failAfter = SIZE_MAX; // writes that would take the total past this many bytes fail
    bool failSingleBytes = false;
    bool failOnce = false; // the failing write is the only one
    bool failSeek = false;

private:
    size_t pos = 0;
    size_t written = 0;
};

// Hands out a text in pieces of at most chunk bytes; fails once failAt bytes were handed out.
class TestSource : public PInputStream
{
public:
    explicit TestSource(std::string text, size_t chunk = SIZE_MAX) : data(std::move(text)), chunk(chunk) {}
    size_t read(void* buf, size_t n) override
    {
        asked.push_back(n);
        if (pos >= failAt)
            throw PInternalError("source broke");
        size_t k = std::min({n, chunk, data.size() - pos, failAt - pos});
        memcpy(buf, data.data() + pos, k);
        pos += k;
        return k;
    }

    std::string data;
    size_t chunk;
    size_t failAt = SIZE_MAX;
    std::vector<size_t> asked;

private:
    size_t pos = 0;
};

// Installs a process log in a private folder for the test's lifetime.
class LogCapture
{
public:
    LogCapture() : path(dir.path("capture.log")) { PLogInit(new PLogFile(path.c_str(), 0)); }
    ~LogCapture() { PLogDestroy(); }
    std::string text() const { return readFile(path); }
    bool has(const std::string& line) const { return text().find(line + "\n") != std::string::npos; }

private:
    LogTestDir dir;
    std::string path;
};

// Text that compresses well.
inline std::string sampleText(size_t size)
{
    static const char* const words[] = {"raise ", "fold ", "check ", "call ", "all-in ", "river ", "turn ", "flop "};
    std::string s;
    std::minstd_rand rng(7);
    while (s.size() < size)
        s += words[rng() % 8];
    s.resize(size);
    return s;
}

// Bytes that do not compress.
inline std::string randomBytes(size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    std::mt19937 rng(seed);
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Runs a tool with fixed arguments and no shell; its standard output and error go to outPath.
// The exit status, -1 when it could not run.
inline int runTool(const std::vector<std::string>& args, const std::string& outPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs an action that must raise E with the given text.
template <class E, class F>
void expectError(F action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no error raised; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(std::string(e.message()), message);
    }
}

inline uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s.at(at + i));
    return v;
}

inline uint16_t le16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(s.at(at)) | static_cast<uint8_t>(s.at(at + 1)) << 8);
}

// zlib's own answers, made in one call, for the code under test to be checked against.
inline std::string zlibDeflate(const std::string& data, int level, int windowBits)
{
    z_stream zs = {};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<const Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::string zlibInflate(const std::string& packed, int windowBits)
{
    z_stream zs = {};
    EXPECT_EQ(inflateInit2(&zs, windowBits), Z_OK);
    zs.next_in = reinterpret_cast<const Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    int err;
    do {
        char buf[8192];
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        err = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof(buf) - zs.avail_out);
    } while (err == Z_OK);
    EXPECT_EQ(err, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u);
    inflateEnd(&zs);
    return out;
}

// A compression level as the caller gives it and as zlib receives it.
struct LevelRow
{
    const char* name;
    int level;
    int zlibLevel;
};

inline void PrintTo(const LevelRow& row, std::ostream* os)
{
    *os << row.name;
}

inline const LevelRow levelRows[] = {
    {"ZlibDefault", -1, Z_DEFAULT_COMPRESSION},
    {"Fastest", 1, 1},
    {"Best", 9, 9},
    {"AboveNineIsNine", 12, 9},
    {"FarAboveNineIsNine", 15, 9},
};

// Reads a decompressing reader to its end in pieces of readSize.
template <class Reader>
std::string readAll(Reader& in, size_t readSize)
{
    std::string out;
    std::string buf(readSize, '\0');
    while (size_t n = in.read(&buf[0], buf.size()))
        out.append(buf, 0, n);
    return out;
}

#endif
