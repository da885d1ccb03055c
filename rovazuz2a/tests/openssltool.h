#ifndef rovazuz2a_tests_openssltool_h_included
#define rovazuz2a_tests_openssltool_h_included

#include <string>
#include <vector>

#include "plib/pblock.h"
#include "plib/tests/plogtestutil.h"

// Runs the openssl command line in a private folder of its own: fixed arguments, no shell, data
// through files in the folder. Gives the tests answers made independently of the code under test.
class OpenSSLTool
{
public:
    std::string path(const std::string& name) const { return dir.path(name.c_str()); }
    void write(const std::string& name, const std::string& bytes) const { writeFile(path(name), bytes); }
    std::string read(const std::string& name) const { return readFile(path(name)); }

    // Runs openssl with the arguments; a non-zero exit status is a test failure showing its stderr.
    // Returns whether it succeeded.
    bool run(const std::vector<std::string>& args) const;
    // Runs openssl with the command, "-out <file>" and the other arguments; returns the file's bytes.
    std::string output(std::vector<std::string> args) const;
    // Runs openssl with the arguments; returns what it printed on its standard output.
    std::string printed(const std::vector<std::string>& args) const;

    // Makes an RSA key pair of the given size: "<name>.pem" (private, PEM), "<name>.pub.pem",
    // "<name>.rsapub.der" (PKCS#1 RSAPublicKey), "<name>.pub.der" (SubjectPublicKeyInfo) and
    // "<name>.der" (private, DER).
    void makeRSAKey(const std::string& name, int bits) const;

private:
    LogTestDir dir;
};

// Bytes and hexadecimal text.
std::string toHex(const std::string& bytes);
std::string fromHex(const std::string& hex);

// The wrappers take bytes; the tests keep them in strings.
inline const uint8_t* bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}
inline std::string text(const PBlock& b)
{
    return std::string(reinterpret_cast<const char*>(b.ptr()), b.size());
}

#endif
