#ifndef bench_benchappmodule_h_included
#define bench_benchappmodule_h_included

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "gui/wyxpoker.h"

// An application module whose folders lie in a private temporary folder, removed afterwards.
class BenchAppModule
{
public:
    BenchAppModule()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            abort();
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            setenv(name, (root + "/" + name).c_str(), 1);
        module.initPaths();
    }
    ~BenchAppModule() { std::filesystem::remove_all(root); }
    // The signal and dialog engines, user.ini and a started lobby module.
    void startLobby()
    {
        module.createSignalEngine();
        module.createDialogEngine();
        module.readUserIni();
        if (!module.startLobbyModule())
            abort();
    }
    BenchAppModule(const BenchAppModule&) = delete;
    BenchAppModule& operator=(const BenchAppModule&) = delete;

    std::string root;
    AppModule module;
};

#endif
