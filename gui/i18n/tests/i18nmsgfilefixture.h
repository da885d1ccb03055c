#ifndef gui_i18n_tests_i18nmsgfilefixture_h_included
#define gui_i18n_tests_i18nmsgfilefixture_h_included

#include <memory>
#include <string>
#include <vector>

#include "gui/i18n/i18n_hooks.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/i18n/i18n_str.h"
#include "plib/pblock.h"
#include "plib/pstring.h"
#include "rovazuz2a/commsslbase64.h"
#include "rovazuz2a/commsslkeys.h"
#include "rovazuz2a/tests/openssltool.h"

// Writes signed localised message files for a test: a signing key made with the openssl tool,
// "signedinikey" and "msgfilexor" set to match, the file at messagePath(), the hook record that
// points the switch at it installed. Puts the settings, the hooks, the client texts and the
// locale back when it goes.
class I18nMessageFileFixture
{
public:
    struct Line
    {
        std::string code;
        std::string key;
        int flags;
        std::string text;
    };

    explicit I18nMessageFileFixture(const char* scrambleByte = "3C") : path(dir.path("i18n.msg_cli.txt"))
    {
        const std::string der = signingTool().read("msgfile.rsapub.der");
        PString key;
        CommSSLBase64::encode(key, bytes(der), der.size());
        CommSSLKeys::set("signedinikey", key.c_str());
        I18nSettings::set("msgfilexor", scrambleByte);
        current = this;
        hooks.messageFilePath = [] { return current->path.c_str(); };
        i18nSetHooks(&hooks);
    }
    ~I18nMessageFileFixture()
    {
        i18nSetHooks(nullptr);
        i18nUnloadMessages();
        i18nClientTable.count = static_cast<uint32_t>(i18nBuiltInKeys(i18nClientTable).size());
        i18nCurrentLocale = 0;
        CommSSLKeys::reset();
        I18nSettings::reset();
        current = nullptr;
    }
    I18nMessageFileFixture(const I18nMessageFileFixture&) = delete;
    I18nMessageFileFixture& operator=(const I18nMessageFileFixture&) = delete;

    // The message lines of the rows, one per line.
    static std::string body(const std::vector<Line>& lines)
    {
        std::string text;
        for (const Line& line : lines)
            text += line.code + " " + line.key + " " + std::to_string(line.flags) + " " + line.text + "\n";
        return text;
    }
    // The signed text of a body: "#", the Base64 signature over the body, a line feed, the body.
    std::string signedText(const std::string& bodyText)
    {
        OpenSSLTool& tool = signingTool();
        tool.write("body", bodyText);
        const std::string signature =
            tool.output({"dgst", "-sha1", "-sign", tool.path("msgfile.pem"), tool.path("body")});
        PString line("#");
        CommSSLBase64::encode(line, bytes(signature), signature.size());
        return std::string(line.c_str()) + "\n" + bodyText;
    }
    // Writes the message file of a body (signed, scrambled with the fixture's constant).
    void writeBody(const std::string& bodyText) { writeBytes(fileBytes(signedText(bodyText))); }
    void write(const std::vector<Line>& lines) { writeBody(body(lines)); }
    // The file's bytes of a signed text.
    static std::string fileBytes(const std::string& signedTextBytes)
    {
        PBlock file;
        i18nComposeMessageFile(file, signedTextBytes.data(), signedTextBytes.size(), I18nSettings::scrambleByte());
        return std::string(reinterpret_cast<const char*>(file.ptr()), file.size());
    }
    void writeBytes(const std::string& fileBytesText) { writeFile(path, fileBytesText); }
    // Writes the file of the lines and switches to the locale with force.
    bool install(const std::vector<Line>& lines, uint32_t locale = 0)
    {
        write(lines);
        return i18nSetLocale(locale, true);
    }

    const std::string& messagePath() const { return path; }
    I18nHooks hooks;

private:
    // One signing key for the whole test run.
    static OpenSSLTool& signingTool()
    {
        static OpenSSLTool tool;
        static const bool made = (tool.makeRSAKey("msgfile", 2048), true);
        (void)made;
        return tool;
    }

    static inline I18nMessageFileFixture* current = nullptr;
    LogTestDir dir;
    std::string path;
};

#endif
