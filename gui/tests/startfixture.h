#ifndef gui_tests_startfixture_h_included
#define gui_tests_startfixture_h_included

#include <memory>
#include <string>

#include "protocols/tests/inixortestutil.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslkeys.h"
#include "rovazuz2a/tests/openssltool.h"

// The install files of a client written at test time: one RSA key pair made with the openssl tool
// for the process, each file scrambled and signed with it as the operator would, and the public
// key set as the signed-INI key.
class StartInstall
{
public:
    // The application ini of the fixture; extra lines are appended (a later section of the same
    // name continues the first).
    static std::string appIni(const std::string& extra = "", const std::string& backSize = "60x80")
    {
        return "[App]\nModule=KestruneBE\nDomain=kestrune.local\n"
               "[ConnectR]\nhost0=127.0.0.1\nport0=14000\n"
               "[Theme]\nLobby=lobbytheme\nTable=tabletheme\n"
               "[Config]\nBackSize=" + backSize + "\n" + extra;
    }

    explicit StartInstall(std::string folder_) : folder(std::move(folder_)) { setKey(); }

    // Writes the text as a scrambled file signed with the fixture's key.
    void writeSigned(const std::string& name, const std::string& text) const
    {
        writeFile(folder + "/" + name, scrambledFile({"#" + signatureOf(text) + "\n" + text}));
    }
    void setKey() const { CommSSLKeys::set("signedinikey", publicKey().c_str()); }
    // The public key as the setting takes it (Base64 of the DER PKCS#1 key).
    static std::string publicKey()
    {
        const std::string der = tool().read("install.rsapub.der");
        PString out;
        CommSSLBase64::encode(out, bytes(der), der.size());
        return out.c_str();
    }
    static OpenSSLTool& tool()
    {
        static std::unique_ptr<OpenSSLTool> made;
        if (!made) {
            made = std::make_unique<OpenSSLTool>();
            made->makeRSAKey("install", 2048);
        }
        return *made;
    }

private:
    static std::string signatureOf(const std::string& text)
    {
        tool().write("signed", text);
        tool().write("sig", tool().output({"dgst", "-sha1", "-sign", tool().path("install.pem"), tool().path("signed")}));
        std::string b64 = tool().printed({"base64", "-A", "-in", tool().path("sig")});
        while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r'))
            b64.pop_back();
        return b64;
    }

    const std::string folder;
};

#endif
