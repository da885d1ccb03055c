#ifndef gui_tests_unziplisting_h_included
#define gui_tests_unziplisting_h_included

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "html/tests/htmltestutil.h"
#include "plib/tests/pcompresstestutil.h"

// What the unzip tool prints for the arguments; outPath takes its output.
inline std::string unzipOutput(const std::vector<std::string>& args, const std::string& outPath)
{
    std::vector<std::string> argv{"unzip"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(runTool(argv, outPath), 0) << htmltest::readFile(outPath);
    return htmltest::readFile(outPath);
}

// The entry names `unzip -l` lists in the archive, in archive order.
inline std::vector<std::string> unzipListed(const std::string& zip, const std::string& outPath)
{
    std::istringstream lines(unzipOutput({"-l", zip}, outPath));
    std::vector<std::string> names;
    int rulers = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("---------"))
            ++rulers;
        else if (rulers == 1)
            names.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return names;
}

#endif
