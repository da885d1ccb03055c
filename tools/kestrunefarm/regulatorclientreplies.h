#ifndef tools_kestrunefarm_regulatorclientreplies_h_included
#define tools_kestrunefarm_regulatorclientreplies_h_included

#include <cstdint>
#include <string>

class CommMsgBody;
class RegulatorClientScript;

// How the farm's regulator answers one request number of a logged-in client: the reply number, the
// prefix of the settings keys that shape the answer ("<prefix>error", "<prefix>text", ...; null
// when the script knows them itself), and
// the composer of the reply body from those keys for the round (the request's body is given for
// answers that echo part of it).
struct RegulatorClientReply
{
    uint32_t requestId;
    uint32_t replyId;
    const char* keyPrefix;
    void (*compose)(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                    CommMsgBody& reply);
};

// The row of a request number; null when the farm doesn't answer it.
const RegulatorClientReply* findRegulatorClientReply(uint32_t requestId);
// True when a settings key (without its round suffix) starts with the prefix of a row.
bool isRegulatorClientReplyKey(const std::string& key);

#endif
