#ifndef plib_tests_pimagetestutil_h_included
#define plib_tests_pimagetestutil_h_included

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

struct FileCloser
{
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// An anonymous temporary file holding bytes, positioned at its start.
inline FilePtr fileWith(const std::vector<uint8_t>& bytes)
{
    FilePtr f(tmpfile());
    EXPECT_TRUE(f);
    if (!bytes.empty()) {
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
    }
    rewind(f.get());
    return f;
}

// Where a test decodes from: the bytes in memory or a file holding them.
enum class Input
{
    Memory,
    File
};

#endif
