#ifndef plib_tests_plogtestutil_h_included
#define plib_tests_plogtestutil_h_included

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// A private folder for one test's files, removed with everything in it at the end.
class LogTestDir
{
public:
    LogTestDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plogtest.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        dir = pattern;
    }
    ~LogTestDir() { std::filesystem::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
};

inline bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Seconds since 1970 of a local date and time (month 1 to 12).
inline time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

#endif
