#include "tools/kestrunefarm/regulatorclientreplies.h"

#include <cstring>

#include "rovazuz2a/commmsgbody.h"
#include "tools/kestrunefarm/regulatorclientreplies_account.h"
#include "tools/kestrunefarm/regulatorclientreplies_address.h"
#include "tools/kestrunefarm/regulatorclientscript.h"

namespace
{
void statusReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    script.statusReply(round, reply);
}

void termsReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody&, CommMsgBody& reply)
{
    script.termsReply(round, reply);
}

// One row per answered request; add rows at the end.
const RegulatorClientReply replies[] = {
    {RegulatorClientScript::statusRequest, 7101, nullptr, statusReply},
    {RegulatorClientScript::termsRequest, 7107, nullptr, termsReply},
    {389, 390, "update.", composeUpdateReply},
    {7138, 7139, "questions.", composeQuestionsReply},
    {7168, 7169, "reminder.", composeReminderReply},
    {7170, 7171, "answers.", composeAnswersReply},
    {7172, 7173, "removal.", composeRemovalReply},
    {7174, 7175, "stopprompt.", composeStopPromptReply},
    {7176, 7177, "cancelprompt.", composeCancelPromptReply},
    {7104, 7105, "migration.", composeMigrationReply},
    {7180, 7181, "findaddress.", composeFindAddressReply},
    {7210, 7211, "addressconfig.", composeAddressConfigReply},
    {1109, 1110, "consent.", composeConsentReply},
    {7162, 7163, "promocode.", composePromoCodeReply},
    {7114, 7115, "linkcode.", composeLinkCodeReply},
    {7206, 7207, "casino.", composeCasinoReply},
};
} // namespace

const RegulatorClientReply* findRegulatorClientReply(uint32_t requestId)
{
    for (const RegulatorClientReply& row : replies)
        if (row.requestId == requestId)
            return &row;
    return nullptr;
}

bool isRegulatorClientReplyKey(const std::string& key)
{
    for (const RegulatorClientReply& row : replies)
        if (row.keyPrefix && key.compare(0, strlen(row.keyPrefix), row.keyPrefix) == 0)
            return true;
    return false;
}
