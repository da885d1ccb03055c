#ifndef plib_psysteminfo_h_included
#define plib_psysteminfo_h_included

#include <cstdint>
#include <vector>

#include "plib/pinitext.h"
#include "plib/pstring.h"

// The identity of the machine the client runs on, as name/value pairs: the installation
// identifier ("INSTALL"), a value derived from the hardware serial ("SYSVOL") and the primary
// network interface's address ("MAC"). The installation identifier is made once and kept in two
// per-user stores so that it survives the loss of either; each stored value carries a check text
// that makes an edited value detectable. A subclass chooses how fresh identifiers are drawn and
// how texts are transformed before they are reported or checked.
class PSystemInfo
{
public:
    // The check text's starting value: every build that must read stored identifiers uses this one.
    static constexpr uint32_t checkSeed = 0x4B53D27Au;
    static constexpr const char* instanceKey = "InstanceA";
    static constexpr const char* currentDomain = ".audio_codecs_sample_configX";
    static constexpr const char* legacyDomain = "audio_codecs_sample_configX"; // read, never written

    virtual ~PSystemInfo() = default;

    // Appends INSTALL (when the identifier is kept), SYSVOL and MAC; true when a new installation
    // identifier was made during this call.
    bool getSystemInfo(std::vector<PNameValue>& out);
    // getSystemInfo of a base PSystemInfo.
    static bool collect(std::vector<PNameValue>& out);
    // The machine's serial text (ASCII, at most 255 characters); out is left as it was when there is none.
    static void getHardwareSerial(PString& out);
    // Reads the identifier value of the domain's two stores (each only when it is ASCII of at most
    // 255 characters); true when either was read.
    static bool readInstanceIds(const char* domain, PString& fileValue, PString& preferencesValue);
    static int getVersion() { return 0; }
    // Only version 0 exists: anything else fails an assertion.
    static void setVersion(int version);
    // Adds nothing on this platform.
    static void addPlatformInfo(std::vector<PNameValue>& out);

    // Two numbers for a fresh identifier: here the time in seconds and the tick counter.
    virtual void makeIdNumbers(uint32_t& first, uint32_t& second);
    // How a text is reported and checked: here unchanged.
    virtual void encodeText(const char* in, PString& out);

    // The 8-digit check text of an identifier ("" when encodeText gives an empty text).
    void checkText(const char* identifier, PString& out);

private:
    // Stores identifier + check in both stores of the current domain; true when either took it.
    static bool _store(const PString& identifier, const PString& check);
};

#endif
