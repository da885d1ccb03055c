#ifndef rovazuz2a_tests_commrtabletestlog_h_included
#define rovazuz2a_tests_commrtabletestlog_h_included

#include <string>

#include <gtest/gtest.h>

#include "plib/plog.h"
#include "plib/tests/plogtestutil.h"

// Installs a process log in a private folder for one test and reads its lines back.
class CommLogCapture
{
public:
    CommLogCapture() { PLogInit(new PLogFile(dir.path("test.log").c_str(), 0)); }
    ~CommLogCapture() { PLogDestroy(); }

    std::string text() const { return readFile(dir.path("test.log")); }
    // Occurrences of the line (a whole line of the file, without its stamp line).
    int count(const std::string& line) const
    {
        std::string all = "\n" + text();
        std::string needle = "\n" + line + "\n";
        int n = 0;
        for (size_t pos = all.find(needle); pos != std::string::npos; pos = all.find(needle, pos + 1))
            ++n;
        return n;
    }
    bool has(const std::string& line) const { return count(line) > 0; }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    LogTestDir dir;
};

#endif
