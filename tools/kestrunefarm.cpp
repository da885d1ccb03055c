// The local server farm: the client's servers on 127.0.0.1 over TLS, as `make run` and the
// end-to-end test start it. "kestrunefarm <settings file> [port]": the settings file (section
// [server]) names the user and password that log-ins must give and the server's certificate and
// key; section [regulator] the regulator's record file and replies, section [regulatorclient]
// what the regulator answers a logged-in client, section [reporter] the reporter's record file;
// sections [globalpublisher], [globalpublisher.siterules], [globalpublisher.rules] and
// [systemhealth] what it publishes (read again while it runs). The log goes to standard output; the bound port is also written to
// descriptor 3 when that is open. Ends on SIGTERM or SIGINT.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <fcntl.h>

#include <openssl/crypto.h>

#include "plib/perror.h"
#include "plib/plog.h"
#include "tools/kestrunefarm/kestrunefarm.h"
#include "tools/serverkit/serversettings.h"

namespace
{
constexpr int portDescriptor = 3;

int runFarm(const char* settingsFile, const char* portText)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    PLogInit(new PLogFile(nullptr, PLogFile::flagStdout | PLogFile::flagTime));
    ServerSettings settings = ServerSettings::load(settingsFile);
    KestruneFarm::Config config;
    config.port = portText ? atoi(portText) : 0;
    config.certificateFile = settings.certificateFile;
    config.keyFile = settings.keyFile;
    config.user = settings.user;
    config.password = settings.password;
    config.regulator = RegulatorScript::load(settingsFile);
    config.publications = PublicationScript::load(settingsFile);
    config.regulatorClient = RegulatorClientScript::load(settingsFile);
    config.reporter = ReporterScript::load(settingsFile);
    settings.wipe();
    const int portFd = fcntl(portDescriptor, F_GETFD) >= 0 ? portDescriptor : -1;
    const int status = KestruneFarm::runUntilSignalled(config, portFd);
    OPENSSL_cleanse(config.password.data(), config.password.size());
    PLogDestroy();
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s <settings file> [port]\n", argv[0]);
        return 2;
    }
    try {
        return runFarm(argv[1], argc == 3 ? argv[2] : nullptr);
    } catch (const PError& e) {
        fprintf(stderr, "kestrunefarm: failed: %s\n", e.message());
    } catch (const std::exception& e) {
        fprintf(stderr, "kestrunefarm: failed: %s\n", e.what());
    }
    return 1;
}
