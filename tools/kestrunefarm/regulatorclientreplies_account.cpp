#include "tools/kestrunefarm/regulatorclientreplies_account.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"
#include "tools/kestrunefarm/regulatorclientscript.h"

namespace
{
// The code and text of the prefix, then its extra bytes.
template<const char* prefix>
void codeOnly(const RegulatorClientScript& script, uint32_t round, CommMsgBody& reply)
{
    script.composeCodeAndText(prefix, round, reply);
    script.appendHex(std::string(prefix) + "extra", round, reply);
}

constexpr char reminder[] = "reminder.";
constexpr char removal[] = "removal.";
constexpr char stopPrompt[] = "stopprompt.";
constexpr char cancelPrompt[] = "cancelprompt.";
} // namespace

void composeUpdateReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    const int16_t code = script.composeCodeAndText("update.", round, reply);
    if (code == 344)
        reply.composeString("").composeString(script.text("update.phone", round).c_str());
    if ((code == 0 || code == 344) && script.value("update.reconnect", round))
        reply.composeString("").composeBOOL(script.number("update.reconnect", round) != 0).composeBOOL(false);
    script.appendHex("update.extra", round, reply);
}

void composeQuestionsReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                           CommMsgBody& reply)
{
    if (script.composeCodeAndText("questions.", round, reply) == 0) {
        std::vector<std::string> entries;
        const std::string list = script.text("questions.list", round);
        for (size_t start = 0; start < list.size();) {
            const size_t end = std::min(list.find(';', start), list.size());
            entries.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        reply.composeUINT16(static_cast<uint16_t>(script.value("questions.count", round)
                                                      ? script.number("questions.count", round)
                                                      : entries.size()));
        for (const std::string& entry : entries) {
            const size_t colon = entry.find(':');
            const std::string idText = entry.substr(0, colon);
            char* end = nullptr;
            const unsigned long id = strtoul(idText.c_str(), &end, 10);
            if (colon == std::string::npos || colon == 0 || *end)
                throw PError(("Regulator client settings: a question without its id: " + entry).c_str());
            reply.composeUINT32(static_cast<uint32_t>(id)).composeString(entry.substr(colon + 1).c_str());
        }
    }
    script.appendHex("questions.extra", round, reply);
}

void composeAnswersReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    if (script.composeCodeAndText("answers.", round, reply) == 0)
        reply.composeBOOL(script.number("answers.correct", round) != 0)
            .composeBOOL(script.number("answers.second", round) != 0);
    script.appendHex("answers.extra", round, reply);
}

void composeReminderReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    codeOnly<reminder>(script, round, reply);
}

void composeRemovalReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    codeOnly<removal>(script, round, reply);
}

void composeStopPromptReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                            CommMsgBody& reply)
{
    codeOnly<stopPrompt>(script, round, reply);
}

void composeCancelPromptReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&,
                              CommMsgBody& reply)
{
    codeOnly<cancelPrompt>(script, round, reply);
}
