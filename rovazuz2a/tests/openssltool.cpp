#include "rovazuz2a/tests/openssltool.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

bool OpenSSLTool::run(const std::vector<std::string>& args) const
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("openssl"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::string errPath = path("openssl.stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, path("openssl.stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot run openssl: " << rc;
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string command = "openssl";
    for (const std::string& a : args)
        command += " " + a;
    ADD_FAILURE() << command << " failed:\n" << read("openssl.stderr");
    return false;
}

std::string OpenSSLTool::output(std::vector<std::string> args) const
{
    std::string out = path("openssl.out");
    std::remove(out.c_str());
    // Right after the command: some commands take file names last.
    args.insert(args.begin() + 1, {"-out", out});
    run(args);
    return readFile(out);
}

std::string OpenSSLTool::printed(const std::vector<std::string>& args) const
{
    run(args);
    return read("openssl.stdout");
}

void OpenSSLTool::makeRSAKey(const std::string& name, int bits) const
{
    std::string pem = path(name + ".pem");
    run({"genrsa", "-out", pem, std::to_string(bits)});
    run({"rsa", "-in", pem, "-pubout", "-out", path(name + ".pub.pem")});
    run({"rsa", "-in", pem, "-RSAPublicKey_out", "-outform", "DER", "-out", path(name + ".rsapub.der")});
    run({"rsa", "-in", pem, "-pubout", "-outform", "DER", "-out", path(name + ".pub.der")});
    run({"rsa", "-in", pem, "-traditional", "-outform", "DER", "-out", path(name + ".der")});
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
