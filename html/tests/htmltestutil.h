#ifndef html_tests_htmltestutil_h_included
#define html_tests_htmltestutil_h_included

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/mainrunloop.h"
#include "plib/plog.h"

namespace htmltest
{
// A private folder for one test, removed afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-gui-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no temporary folder";
        root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string path(const std::string& name) const { return root + "/" + name; }

    std::string root;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The process log in a private file for the test's lifetime.
class LogCapture
{
public:
    LogCapture() : file(folder.path("capture.log")) { PLogInit(new PLogFile(file.c_str(), 0)); }
    ~LogCapture() { PLogDestroy(); }
    std::string text() const { return readFile(file); }
    bool has(const std::string& line) const { return text().find(line + "\n") != std::string::npos; }
    size_t count(const std::string& piece) const
    {
        const std::string all = text();
        size_t n = 0;
        for (size_t pos = all.find(piece); pos != std::string::npos; pos = all.find(piece, pos + 1))
            ++n;
        return n;
    }

private:
    TempFolder folder;
    std::string file;
};

// Serves what the main run loop has ready now, pass after pass, without waiting.
inline void pumpMainLoop(int passes = 8)
{
    for (int i = 0; i < passes; ++i)
        platform::mainRunLoop().runInMode(platform::defaultRunLoopMode, 0, false);
}
}

#endif
