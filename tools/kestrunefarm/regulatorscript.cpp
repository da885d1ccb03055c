#include "tools/kestrunefarm/regulatorscript.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "plib/perror.h"
#include "plib/pinifile.h"
#include "rovazuz2a/commmsgbody.h"

const uint32_t RegulatorScript::requestNumbers[15] = {7118, 7232, 7134, 7136, 7140, 455,  7150, 7142,
                                                      7144, 7182, 7184, 7186, 7188, 7190, 234};

namespace
{
constexpr const char replyPrefix[] = "reply.";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::vector<uint8_t> regulatorHexBytes(const std::string& text)
{
    if (text.size() % 2)
        throw PError("Regulator settings: a reply of odd length");
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            throw PError("Regulator settings: a reply that is not hexadecimal");
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

namespace
{
std::vector<std::vector<uint8_t>> parseReplies(const char* value)
{
    std::vector<std::vector<uint8_t>> list;
    std::string rest(value);
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t comma = std::min(rest.find(',', start), rest.size());
        list.push_back(regulatorHexBytes(rest.substr(start, comma - start)));
        start = comma + 1;
    }
    return list;
}
} // namespace

bool RegulatorScript::isRequest(uint32_t msgId)
{
    return std::find(std::begin(requestNumbers), std::end(requestNumbers), msgId) != std::end(requestNumbers);
}

RegulatorScript RegulatorScript::load(const char* path)
{
    PIniFile ini;
    ini.load(path);
    RegulatorScript script;
    const _PIniSections::Section* section = ini.getSection(sectionName);
    if (!section)
        return script;
    for (const PNameValue& item : section->items) {
        if (PString::compareIgnoreCase(item.name.c_str(), "record") == 0) {
            script.recordFile = item.value.c_str();
            continue;
        }
        const size_t prefixLength = sizeof replyPrefix - 1;
        char* end = nullptr;
        const char* name = item.name.c_str();
        const unsigned long number =
            PString::compareIgnoreCaseN(name, replyPrefix, prefixLength) == 0 ? strtoul(name + prefixLength, &end, 10) : 0;
        if (!end || *end || !isRequest(static_cast<uint32_t>(number)))
            throw PError((std::string("Regulator settings: unknown entry ") + name).c_str());
        script.replies[static_cast<uint32_t>(number)] = parseReplies(item.value.c_str());
    }
    return script;
}

bool RegulatorScript::nextReply(uint32_t msgId, CommMsgBody& body)
{
    auto found = replies.find(msgId);
    if (found == replies.end() || found->second.empty())
        return false;
    size_t& index = used[msgId];
    const std::vector<uint8_t>& bytes = found->second[std::min(index, found->second.size() - 1)];
    ++index;
    body.clear();
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());
    return true;
}

void RegulatorScript::record(uint32_t msgId, const CommMsgBody& body) const
{
    if (!recordFile.empty())
        appendRegulatorRecord(recordFile, msgId, body);
}

void appendRegulatorRecord(const std::string& file, uint32_t msgId, const CommMsgBody& body)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = std::to_string(msgId) + ' ';
    const uint8_t* data = body._readPtr();
    for (size_t i = 0; i < body._size(); ++i) {
        line += digits[data[i] >> 4];
        line += digits[data[i] & 0xF];
    }
    line += '\n';
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw PSystemError("Unable to open the regulator record", errno);
    const ssize_t written = write(fd, line.data(), line.size());
    const int error = errno;
    close(fd);
    if (written != static_cast<ssize_t>(line.size()))
        throw PSystemError("Unable to write the regulator record", error);
}
