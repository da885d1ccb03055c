#ifndef tools_kestrunefarm_regulatorscript_h_included
#define tools_kestrunefarm_regulatorscript_h_included

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CommMsgBody;

// What the farm's unauthenticated regulator object does, from section [regulator] of the farm's
// settings file: "record" names the file each received request is appended to (number and body
// bytes in hexadecimal, one line each, mode 0600); "reply.<request number>" lists the reply bodies
// (hexadecimal, comma-separated) given to that request in turn, the last one again once the list
// is used up. A request without a listed reply is not answered.
class RegulatorScript
{
public:
    static constexpr const char* sectionName = "regulator";
    // The requests the regulator answers without a log-in; each reply is the request number + 1.
    static const uint32_t requestNumbers[15];

    // PError when the file can't be read, a reply names another request or is not hexadecimal.
    // A file without the section gives an empty script.
    static RegulatorScript load(const char* path);

    static bool isRequest(uint32_t msgId);
    // The next reply body to the request; false when none is listed.
    bool nextReply(uint32_t msgId, CommMsgBody& body);
    // Appends the request's line to the record file (none when no file is named); PSystemError
    // when it can't be written.
    void record(uint32_t msgId, const CommMsgBody& body) const;

    std::string recordFile;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> replies;

private:
    std::map<uint32_t, size_t> used;
};

// The bytes of a hexadecimal text; PError for odd length or a character that is not a digit.
std::vector<uint8_t> regulatorHexBytes(const std::string& text);
// Appends "<number> <hex body>" and a line feed to the file (mode 0600 when made); PSystemError
// when it can't be written.
void appendRegulatorRecord(const std::string& file, uint32_t msgId, const CommMsgBody& body);

#endif
