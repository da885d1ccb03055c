// Scrambled INI files (descrambled, inflated, signature line checked, parsed) as the client loads
// them from disk: each input is written to a private temporary file first.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzzinput.h"
#include "protocols/inixor.h"

namespace
{
// One file in a private folder, removed at exit.
const std::string& inputPath()
{
    static const std::string path = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "fuzz-inixor-XXXXXX";
        if (!mkdtemp(pattern.data()))
            abort();
        static std::string folder = pattern;
        atexit([] {
            unlink((folder + "/input.ini").c_str());
            rmdir(folder.c_str());
        });
        return folder + "/input.ini";
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool checkSignature = in.byte() & 1;
    const std::string_view file = in.rest();
    FILE* f = fopen(inputPath().c_str(), "wb");
    if (!f || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0)
        abort();
    fuzzRun([&] {
        XorIniFile ini;
        ini.load(inputPath().c_str(), nullptr, checkSignature);
    });
    return 0;
}
