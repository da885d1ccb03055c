// The main of every test binary: the whole run sees a private temporary folder as the user's
// home, configuration, state and runtime folders, so that no test writes into the user's own.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
const char* const privateFolderVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
// Set for the processes a run starts: a test binary started by a test shares its parent's folder.
const char* const inheritedFolderVariable = "KESTRUNE_TEST_FOLDER";

std::string makePrivateFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kestrune-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("kestrune tests: unable to create a private folder");
        exit(2);
    }
    return pattern;
}
}

int main(int argc, char** argv)
{
    const char* inherited = getenv(inheritedFolderVariable);
    const bool owned = !(inherited && std::filesystem::is_directory(inherited));
    const std::string folder = owned ? makePrivateFolder() : inherited;
    const pid_t owner = getpid();
    setenv(inheritedFolderVariable, folder.c_str(), 1);
    for (const char* name : privateFolderVariables)
        setenv(name, folder.c_str(), 1);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A forked child that returns here leaves the folder to the process that made it.
    if (owned && getpid() == owner) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return result;
}
